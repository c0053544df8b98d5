// File URIs to paths and back: "file:///home/a%20b/x.3mle" and
// "file:///C:/x.3mle" on Windows.
#pragma once

#include <optional>
#include <string>

/// The path of a file URI, percent escapes decoded; none for another scheme
/// or a malformed escape.
std::optional<std::string> PathOfFileUri(const std::string& strUri);
/// The file URI of an absolute path.
std::string FileUriOfPath(const std::string& strPath);
/// The folder part of a path, up to and without its last separator.
std::string FolderOf(const std::string& strPath);
/// `strPath` when it is absolute, else it taken from `strFolder`.
std::string ResolvedPath(const std::string& strFolder, const std::string& strPath);
