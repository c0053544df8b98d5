// The whole name of a file as a user reads it in a message: where it is,
// whatever folder the program was started in.
#pragma once

#include <string>

/// `strPath` (UTF-8) made absolute against the current folder where it is
/// relative; on Windows with its drive or server, "." and ".." worked out and
/// every "/" made "\". `strPath` itself when it cannot be made.
std::string WholeNameOf(const std::string& strPath);
