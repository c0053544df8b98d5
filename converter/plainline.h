// The shortcut for plain score lines: a line without "[", "]", "/" and "="
// is data or blank, and what its section gains is the line upper-cased with
// its spaces deleted.
#pragma once

#include <cstddef>

/// Writes `nSize` bytes from `pIn` to `pOut` upper-cased (ASCII letters only)
/// and without spaces, and returns the end of what it wrote; null when the
/// bytes hold "[", "]", "/" or "=". `pOut` must have room for `nSize` + 16
/// bytes; the bytes after the returned end are scratch.
char* CopyPlainLine(const char* pIn, std::size_t nSize, char* pOut);
