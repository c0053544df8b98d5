// The names the Windows calls are given: the long form, which no 260
// character limit holds to.
#pragma once

#include <string>

/// `strPath` in the "\\?\" form: made absolute against the current folder,
/// "." and ".." worked out, "/" made "\", trailing dots and spaces dropped as
/// Windows drops them, then "\\?\C:\..." for a drive and "\\?\UNC\server\..."
/// for a share. A name in that form already, or a device's ("\\.\pipe\x",
/// "NUL"), is given as the system names it; an empty one stays empty.
std::wstring LongPathForm(const std::wstring& strPath);

/// `strUtf8` as UTF-16 in the long form: what CreateFileW and its kin take.
std::wstring LongWidePathOf(const std::string& strUtf8);
