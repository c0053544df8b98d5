// Long-form names for the Windows calls, and whole names for messages.
#include "util/platform/longpath_win32.h"

#include <windows.h>

#include <cwchar>

#include "util/platform/wholename.h"
#include "util/platform/widetext_win32.h"

namespace {

bool StartsWith(const std::wstring& strText, const wchar_t* szStart) {
    return strText.compare(0, std::wcslen(szStart), szStart) == 0;
}

// The system's full name of `strPath`; empty when it cannot be made.
std::wstring FullNameOf(const std::wstring& strPath) {
    DWORD nSize = ::GetFullPathNameW(strPath.c_str(), 0, nullptr, nullptr);
    // The folder may change between the calls, and the name with it.
    for (int nTry = 0; nTry < 4 && nSize != 0; ++nTry) {
        std::wstring strFull(nSize, L'\0');
        const DWORD nLen = ::GetFullPathNameW(strPath.c_str(), nSize, &strFull[0], nullptr);
        if (nLen == 0) break;
        if (nLen < nSize) {
            strFull.resize(nLen);
            return strFull;
        }
        nSize = nLen;
    }
    return std::wstring();
}

}  // namespace

std::wstring LongPathForm(const std::wstring& strPath) {
    if (strPath.empty()) return strPath;
    // Taken literally by the system: nothing to work out.
    if (StartsWith(strPath, L"\\\\?\\") || StartsWith(strPath, L"\\??\\")) return strPath;
    const std::wstring strFull = FullNameOf(strPath);
    if (strFull.empty()) return strPath;
    // A device ("\\.\NUL" for "nul", "\\.\pipe\..."), or the long form
    // already (a name written "//?/C:/...").
    if (StartsWith(strFull, L"\\\\.\\") || StartsWith(strFull, L"\\\\?\\")) return strFull;
    if (StartsWith(strFull, L"\\\\")) return L"\\\\?\\UNC\\" + strFull.substr(2);
    if (strFull.size() >= 3 && strFull[1] == L':' && strFull[2] == L'\\')
        return L"\\\\?\\" + strFull;
    return strFull;
}

std::wstring LongWidePathOf(const std::string& strUtf8) {
    return LongPathForm(WideFromUtf8(strUtf8));
}

std::string WholeNameOf(const std::string& strPath) {
    const std::wstring strFull = FullNameOf(WideFromUtf8(strPath));
    if (strFull.empty()) return strPath;
    return Utf8FromWide(strFull.data(), strFull.size());
}
