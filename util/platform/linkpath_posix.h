// Paths and the symbolic links they go through, on POSIX.
#pragma once

#include <string>

/// The folder of `strPath`: "." for a bare name, "/" for a name in the root.
std::string DirectoryOf(const std::string& strPath);

/// The last name of `strPath`.
std::string NameOf(const std::string& strPath);

/// A dangling symbolic link names the file it would point to: that file is
/// the one to create, so the link stays a link. Any other path is its own.
std::string FollowDanglingLink(const std::string& strPath);
