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

/// Why a read stopped at `nMostBytes` of a file whose size was not told
/// beforehand (a file under /proc says 0): "has more than the N bytes taken".
std::string ReasonTooLong(std::uintmax_t nMostBytes);

/// The whole text of the file at `strPath` when it may be read (as above),
/// read no further than `nMostBytes`, also where its size cannot be told
/// beforehand; else none, and `strReason` says why, as ReasonNotToRead does,
/// or "does not exist", "cannot be opened", "cannot be read to its end".
std::optional<std::string> ReadBoundedFile(const std::string& strPath, std::uintmax_t nMostBytes,
                                           std::string& strReason);
