// File identities and the places of new files on Windows: a volume serial
// number and file index, and a full path in one case.
#include "util/platform/fileidentity_win32.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <vector>

#include "util/platform/longpath_win32.h"
#include "util/platform/widetext_win32.h"

bool IdentityOfPath(const std::string& strPath, stFileIdentity& identity) {
    const std::wstring strWide = LongWidePathOf(strPath);
    if (strWide.empty()) return false;
    const HANDLE hFile = ::CreateFileW(strWide.c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return false;
    identity = IdentityOfHandle(hFile);
    ::CloseHandle(hFile);
    return true;
}

std::string CreationPlaceOf(const std::string& strPath) {
    const std::wstring strWide = WideFromUtf8(strPath);
    if (strWide.empty()) return std::string();
    const DWORD nSize = ::GetFullPathNameW(strWide.c_str(), 0, nullptr, nullptr);
    if (nSize == 0) return std::string();
    std::vector<wchar_t> full(nSize);
    const DWORD nLen = ::GetFullPathNameW(strWide.c_str(), nSize, full.data(), nullptr);
    if (nLen == 0 || nLen >= nSize) return std::string();
    // Names differ in case and separators alone on the same file.
    std::wstring strPlace(full.data(), nLen);
    std::transform(strPlace.begin(), strPlace.end(), strPlace.begin(),
                   [](wchar_t chChar) { return chChar == L'\\' ? L'/' : towlower(chChar); });
    return Utf8FromWide(strPlace.data(), strPlace.size());
}
