// The shortcuts for the lines of a score that need no full line grammar. A
// line without "[", "]", "/" and "=" is data or blank, and what its section
// gains is the line upper-cased with its spaces deleted; a run of such lines
// gains the same as each line in turn.
#pragma once

#include <cstddef>

/// Position of the first "[", "]", "/" or "=" in the `nSize` bytes at `pIn`,
/// or `nSize` when there is none.
std::size_t FindLineMarker(const char* pIn, std::size_t nSize);

/// Writes `nSize` bytes from `pIn` to `pOut` upper-cased (ASCII letters only)
/// and without spaces, and returns the end of what it wrote. `pOut` must have
/// room for `nSize` + 16 bytes; the bytes after the returned end are scratch.
char* CopyUpperWithoutSpaces(const char* pIn, std::size_t nSize, char* pOut);

/// Like `CopyUpperWithoutSpaces`, for whole lines: line feeds are deleted too,
/// and so is a carriage return right before a line feed. Same room needed.
char* CopyPlainLines(const char* pIn, std::size_t nSize, char* pOut);
