// How the platform writes a path: the bytes that separate its names, and
// whether it starts at a root.
#pragma once

#include <string>

/// True for a byte that separates two names of a path: "/", and on Windows
/// "\" too.
bool IsNameSeparator(char chByte);

/// True for a path that starts at the root of a file system, or on Windows of
/// a drive ("C:").
bool IsAbsolutePath(const std::string& strPath);

/// True for a name that stands for a file the program has open, whatever
/// file that is: a standard stream (/dev/stdout) or a descriptor (/dev/fd/1),
/// also through symbolic links. Such a name has no folder of its own.
bool NamesAnOpenFile(const std::string& strPath);
