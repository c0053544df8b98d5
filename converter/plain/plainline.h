// The shortcuts for the lines of a score that need no full line grammar. A
// line without "[", "]", "/" and "=" is data or blank, and what its section
// gains is the line upper-cased with its spaces deleted; a run of such lines
// gains the same as each line in turn.
#pragma once

#include <cstddef>
#include <string_view>

/// Writes `nSize` bytes from `pIn` to `pOut` upper-cased (ASCII letters only)
/// and without spaces, and returns the end of what it wrote. `pOut` must have
/// room for `nSize` + 16 bytes; the bytes after the returned end are scratch.
char* CopyUpperWithoutSpaces(const char* pIn, std::size_t nSize, char* pOut);

/// Like `CopyUpperWithoutSpaces`, for the lines at the start of the `nSize`
/// bytes at `pIn` up to the first that holds "[", "]", "/" or "=": line feeds
/// are deleted too, and so is a carriage return right before a line feed.
/// Sets `nTaken` to the bytes of the lines copied (all of them when no line
/// holds a marker) and returns the end of the copy. Same room needed.
char* CopyLeadingPlainLines(const char* pIn, std::size_t nSize, char* pOut, std::size_t& nTaken);

/// True when `svLine` is empty or holds nothing but spaces: the space is the
/// only blank byte.
inline bool IsBlankLine(std::string_view svLine) {
    return svLine.find_first_not_of(' ') == std::string_view::npos;
}

/// True when the `nSize` bytes at `pIn` hold "[", "]", "/" or "=": a line
/// without them is data or blank, and its whole text is its value.
bool HoldsLineMarker(const char* pIn, std::size_t nSize);

/// The bytes of the whole lines at the start of the `nSize` bytes at `pIn`
/// that come before the first line holding "[", "]", "/" or "=": all of them
/// when none does and they end in a line feed. Sets `nLines` to how many
/// lines that is.
std::size_t PlainLinesLength(const char* pIn, std::size_t nSize, std::size_t& nLines);
