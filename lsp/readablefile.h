// Files that settings and commands name are read only when they are regular
// files of a bounded size: a FIFO, a device or a huge file would block or
// fill the server.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

/// The most bytes a custom MML file named by the settings may have.
constexpr std::uintmax_t kMostCustomMMLBytes = std::uintmax_t{16} << 20;
/// The most bytes a score converted by a command may have.
constexpr std::uintmax_t kMostScoreBytes = std::uintmax_t{256} << 20;

/// Why the file at `strPath` is not to be read ("is not a regular file",
/// "has more than 16777216 bytes"); none when it may be read or when it does
/// not exist (reading it then fails as it would anyway).
std::optional<std::string> ReasonNotToRead(const std::string& strPath, std::uintmax_t nMostBytes);
