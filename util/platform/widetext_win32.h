// UTF-8 inside the program, UTF-16 at the Windows calls: the two conversions.
#pragma once

#include <string>

/// `strUtf8` as UTF-16, for the wide-character calls.
std::wstring WideFromUtf8(const std::string& strUtf8);

/// `nSize` UTF-16 units at `pWide` as UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8FromWide(const wchar_t* pWide, std::size_t nSize);
