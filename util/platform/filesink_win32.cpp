// Output files on Windows: a file on a disk is replaced whole by a temporary
// file beside it, which is deleted by the file system if the program dies
// before the commit; a console, a pipe or a device is written directly.
#include "util/platform/filesink_win32.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <mutex>
#include <random>
#include <vector>

#include "util/bytesink.h"
#include "util/platform/fileidentity_win32.h"
#include "util/platform/longpath_win32.h"
#include "util/platform/tempfileseam.h"
#include "util/platform/widetext_win32.h"

namespace {

TempFileStep refusedStep = TempFileStep::NONE;

// The longest name a folder holds, in UTF-16 units.
constexpr std::size_t kMostName = 255;

// The attributes a replaced file gives on to its successor.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

/// The folder part of `strPath` with its last separator ("" for a bare name).
std::wstring FolderPrefixOf(const std::wstring& strPath) {
    const std::wstring::size_type nSep = strPath.find_last_of(L"/\\:");
    return nSep == std::wstring::npos ? std::wstring() : strPath.substr(0, nSep + 1);
}

std::wstring NameOf(const std::wstring& strPath) {
    const std::wstring::size_type nSep = strPath.find_last_of(L"/\\:");
    return nSep == std::wstring::npos ? strPath : strPath.substr(nSep + 1);
}

std::wstring FullPathOf(const std::wstring& strPath) {
    const DWORD nSize = ::GetFullPathNameW(strPath.c_str(), 0, nullptr, nullptr);
    if (nSize == 0) return strPath;
    std::wstring strFull(nSize, L'\0');
    const DWORD nLen = ::GetFullPathNameW(strPath.c_str(), nSize, &strFull[0], nullptr);
    if (nLen == 0 || nLen >= nSize) return strPath;
    strFull.resize(nLen);
    return strFull;
}

// A symbolic link or junction names the file it points to: that file is the
// one to replace, so the link stays a link.
std::wstring FinalPathOf(HANDLE hFile, const std::wstring& strPath) {
    const DWORD nSize = ::GetFinalPathNameByHandleW(hFile, nullptr, 0, FILE_NAME_NORMALIZED);
    if (nSize == 0) return strPath;
    std::wstring strFinal(nSize, L'\0');
    const DWORD nLen =
        ::GetFinalPathNameByHandleW(hFile, &strFinal[0], nSize, FILE_NAME_NORMALIZED);
    if (nLen == 0 || nLen >= nSize) return strPath;
    strFinal.resize(nLen);
    return strFinal;
}

bool SetDeleteOnClose(HANDLE hFile, bool bDelete) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = bDelete ? TRUE : FALSE;
    return ::SetFileInformationByHandle(hFile, FileDispositionInfo, &disposition,
                                        sizeof disposition) != 0;
}

bool RenameByHandle(HANDLE hFile, const std::wstring& strTarget) {
    const std::size_t nNameBytes = strTarget.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nNameBytes);
    auto* pRename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    pRename->ReplaceIfExists = TRUE;
    pRename->RootDirectory = nullptr;
    pRename->FileNameLength = static_cast<DWORD>(nNameBytes);
    std::copy(strTarget.begin(), strTarget.end(), pRename->FileName);
    return ::SetFileInformationByHandle(hFile, FileRenameInfo, pRename,
                                        static_cast<DWORD>(buffer.size())) != 0;
}

// The temporary files being written (an MSD file and its source map),
// removed if Ctrl+C, Ctrl+Break or the closing of the console ends the program
// before the output is complete. The console's handler runs on a thread of its
// own, so the record is guarded.
struct stPendingTemp {
    HANDLE hFile;
    std::wstring strPath;
};
std::recursive_mutex pendingMutex;
std::vector<stPendingTemp> pendingTemps;

BOOL WINAPI RemovePendingTemp(DWORD /*nEvent*/) {
    // Held until the end: a conversion that finishes meanwhile is not
    // committed, and whatever is pending goes.
    pendingMutex.lock();
    for (const stPendingTemp& pending : pendingTemps) {
        // Deleted when the process ends and its handles close.
        if (!SetDeleteOnClose(pending.hFile, true)) ::DeleteFileW(pending.strPath.c_str());
    }
    pendingTemps.clear();
    // Then end as the default handler would, with the status of an interrupt.
    ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    return TRUE;
}

void SetPendingTemp(HANDLE hFile, const std::wstring& strTempPath) {
    static const bool bInstalled = ::SetConsoleCtrlHandler(RemovePendingTemp, TRUE) != 0;
    (void)bInstalled;
    pendingTemps.push_back(stPendingTemp{hFile, strTempPath});
}

void ClearPendingTemp(const std::wstring& strTempPath) {
    pendingTemps.erase(std::remove_if(pendingTemps.begin(), pendingTemps.end(),
                                      [&strTempPath](const stPendingTemp& pending) {
                                          return pending.strPath == strTempPath;
                                      }),
                       pendingTemps.end());
}

/// Creates a temporary file beside `strTarget`, deleted when its handle closes
/// unless the file system refuses; `bDeleteOnClose` tells which.
HANDLE CreateTempFile(const std::wstring& strTarget, std::wstring& strTempPath,
                      bool& bDeleteOnClose) {
    static std::mt19937 generator{std::random_device{}()};
    const std::wstring strPrefix =
        FolderPrefixOf(strTarget) + L"." + NameOf(strTarget).substr(0, 180) + L".";
    for (int nTry = 0; nTry < 100; ++nTry) {
        wchar_t szSuffix[16];
        std::swprintf(szSuffix, sizeof szSuffix / sizeof szSuffix[0], L"%08x.tmp",
                      static_cast<unsigned>(generator() & 0xffffffffu));
        strTempPath = strPrefix + szSuffix;
        const std::lock_guard<std::recursive_mutex> lock(pendingMutex);
        // Shared for deletion, so that the console's handler can delete it by
        // name where it is not deleted on close.
        const HANDLE hFile =
            ::CreateFileW(strTempPath.c_str(), GENERIC_WRITE | DELETE | FILE_WRITE_ATTRIBUTES,
                          FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (hFile == INVALID_HANDLE_VALUE) {
            if (::GetLastError() == ERROR_FILE_EXISTS) continue;
            return hFile;
        }
        bDeleteOnClose =
            refusedStep != TempFileStep::DELETE_ON_CLOSE && SetDeleteOnClose(hFile, true);
        SetPendingTemp(hFile, strTempPath);
        return hFile;
    }
    return INVALID_HANDLE_VALUE;
}

class Win32FileSink : public FileSink {
  public:
    Win32FileSink(HANDLE hOpenFile, std::wstring strTemp, std::wstring strTarget,
                  bool bDeletesOnClose, DWORD nTargetAttributes)
        : hFile(hOpenFile),
          strTempPath(std::move(strTemp)),
          strTargetPath(std::move(strTarget)),
          bDeleteOnClose(bDeletesOnClose),
          bRenameByHandle(refusedStep != TempFileStep::RENAME_BY_HANDLE),
          nKeptAttributes(nTargetAttributes) {}
    ~Win32FileSink() override { Discard(); }
    Win32FileSink(const Win32FileSink&) = delete;
    Win32FileSink& operator=(const Win32FileSink&) = delete;

    bool Write(const char* pData, std::size_t nSize) override;
    bool Seal() override;
    bool Commit() override;
    void Discard() override;
    /// False for a console, a pipe or a device, which are written directly.
    bool Discardable() const override { return !strTempPath.empty(); }
    bool Staged() const override { return !strTempPath.empty(); }

  private:
    bool Replace();
    void Close() {
        ::CloseHandle(hFile);
        hFile = INVALID_HANDLE_VALUE;
    }

    HANDLE hFile;
    std::wstring strTempPath;    // empty when writing directly
    std::wstring strTargetPath;  // the file the temporary file replaces
    bool bDeleteOnClose;         // the temporary file goes when its handle closes
    bool bRenameByHandle;        // try the rename by handle before the one by name
    DWORD nKeptAttributes;       // attributes of the replaced file, or 0
    bool bSealed = false;        // every byte on the disk, the attributes given
};

}  // namespace

void RefuseTempFileStep(TempFileStep step) {
    refusedStep = step;
}

void ForceNamedTempFiles(bool bForce) {
    refusedStep = bForce ? TempFileStep::DELETE_ON_CLOSE : TempFileStep::NONE;
}

void StopBetweenPlaces(bool /*bStop*/) {}

struct CommitSection::stHeld {
    HANDLE hMutex = nullptr;
    bool bFinished = false;
};

// Runs on one output wait for each other on a mutex named after its folder,
// and Ctrl+C waits on the record of temporary files until every output is in
// place. Renames are written through: there is no folder to sync.
CommitSection::CommitSection(const std::string& strOutputPath) : pHeld(std::make_unique<stHeld>()) {
    std::wstring strFolder = FolderPrefixOf(FullPathOf(WideFromUtf8(strOutputPath)));
    std::transform(strFolder.begin(), strFolder.end(), strFolder.begin(),
                   [](wchar_t chChar) { return chChar == L'\\' ? L'/' : towlower(chChar); });
    std::wstring strName = L"quillbeat-commit-" + strFolder;
    if (strName.size() > MAX_PATH) strName.resize(MAX_PATH);
    pHeld->hMutex = ::CreateMutexW(nullptr, FALSE, strName.c_str());
    if (pHeld->hMutex != nullptr) {
        const DWORD nWait = ::WaitForSingleObject(pHeld->hMutex, INFINITE);
        if (nWait != WAIT_OBJECT_0 && nWait != WAIT_ABANDONED) {
            ::CloseHandle(pHeld->hMutex);
            pHeld->hMutex = nullptr;
        }
    }
    pendingMutex.lock();
}

CommitSection::~CommitSection() {
    Finish();
}

bool CommitSection::Finish() {
    if (pHeld->bFinished) return true;
    pHeld->bFinished = true;
    pendingMutex.unlock();
    if (pHeld->hMutex != nullptr) {
        ::ReleaseMutex(pHeld->hMutex);
        ::CloseHandle(pHeld->hMutex);
    }
    return true;
}

std::unique_ptr<FileSink> FileSink::Open(const std::string& strPath, const stFileIdentity* pInput,
                                         OpenError& error) {
    error = OpenError::CANNOT_CREATE;
    const std::wstring strWide = LongWidePathOf(strPath);
    if (strWide.empty()) return nullptr;
    std::wstring strTarget = strWide;
    DWORD nKeptAttributes = 0;
    const HANDLE hExisting =
        ::CreateFileW(strWide.c_str(), FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (hExisting != INVALID_HANDLE_VALUE) {
        const stFileIdentity target = IdentityOfHandle(hExisting);
        const DWORD nType = ::GetFileType(hExisting);
        BY_HANDLE_FILE_INFORMATION info{};
        const bool bInfo = ::GetFileInformationByHandle(hExisting, &info) != 0;
        const DWORD nLinkAttributes = ::GetFileAttributesW(strWide.c_str());
        if (nType == FILE_TYPE_DISK && nLinkAttributes != INVALID_FILE_ATTRIBUTES &&
            (nLinkAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            strTarget = FinalPathOf(hExisting, strWide);
        }
        ::CloseHandle(hExisting);
        // Writing the score's own file would destroy it before it is read.
        if (pInput != nullptr && SameRegularFile(*pInput, target)) {
            error = OpenError::SAME_AS_INPUT;
            return nullptr;
        }
        if (nType != FILE_TYPE_DISK) {
            const HANDLE hDirect =
                ::CreateFileW(strWide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (hDirect == INVALID_HANDLE_VALUE) return nullptr;
            error = OpenError::NONE;
            return std::make_unique<Win32FileSink>(hDirect, std::wstring(), strWide, false, 0);
        }
        // The file must be writable as it stands (not read-only, not locked
        // against writing), or it is not ours to replace. Administrators are
        // bound by the read-only attribute too, and so is root under Wine.
        if (!bInfo ||
            (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
            return nullptr;
        }
        const HANDLE hProbe = ::CreateFileW(strTarget.c_str(), GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (hProbe == INVALID_HANDLE_VALUE) return nullptr;
        ::CloseHandle(hProbe);
        nKeptAttributes = info.dwFileAttributes & kKeptAttributes;
    } else if (::GetLastError() != ERROR_FILE_NOT_FOUND || NameOf(strWide).size() > kMostName) {
        // A name too long, or a folder that is missing or cannot be searched,
        // is found now rather than when the output takes its name.
        return nullptr;
    }
    std::wstring strTempPath;
    bool bDeleteOnClose = false;
    const HANDLE hTemp = CreateTempFile(strTarget, strTempPath, bDeleteOnClose);
    if (hTemp == INVALID_HANDLE_VALUE) return nullptr;
    error = OpenError::NONE;
    return std::make_unique<Win32FileSink>(hTemp, strTempPath, FullPathOf(strTarget),
                                           bDeleteOnClose, nKeptAttributes);
}

bool Win32FileSink::Write(const char* pData, std::size_t nSize) {
    while (nSize > 0) {
        const DWORD nWant = static_cast<DWORD>(nSize < (1u << 30) ? nSize : (1u << 30));
        DWORD nWritten = 0;
        if (!::WriteFile(hFile, pData, nWant, &nWritten, nullptr) || nWritten == 0) return false;
        pData += nWritten;
        nSize -= nWritten;
    }
    return true;
}

// Every byte is on the disk before the rename, so after a crash the path
// holds either the old file or the new one, each of them complete.
bool Win32FileSink::Seal() {
    if (hFile == INVALID_HANDLE_VALUE) return false;
    if (bSealed || strTempPath.empty()) return true;
    if (!::FlushFileBuffers(hFile)) return false;
    if (nKeptAttributes != 0) {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = nKeptAttributes;
        if (!::SetFileInformationByHandle(hFile, FileBasicInfo, &basic, sizeof basic)) return false;
    }
    bSealed = true;
    return true;
}

bool Win32FileSink::Commit() {
    if (hFile == INVALID_HANDLE_VALUE) return false;
    if (strTempPath.empty()) {
        const bool bClosed = ::CloseHandle(hFile) != 0;
        hFile = INVALID_HANDLE_VALUE;
        return bClosed;
    }
    const std::lock_guard<std::recursive_mutex> lock(pendingMutex);
    if (!Seal() || !Replace()) {
        if (hFile != INVALID_HANDLE_VALUE) Close();
        ::DeleteFileW(strTempPath.c_str());
        ClearPendingTemp(strTempPath);
        strTempPath.clear();
        return false;
    }
    ClearPendingTemp(strTempPath);
    strTempPath.clear();
    return true;
}

// The sealed file takes the target's place; the rename is written through.
bool Win32FileSink::Replace() {
    // From here until the rename, a killed program leaves the temporary file.
    if (bDeleteOnClose) {
        if (!SetDeleteOnClose(hFile, false)) return false;
        bDeleteOnClose = false;
        if (bRenameByHandle && RenameByHandle(hFile, strTargetPath)) {
            Close();
            return true;
        }
    }
    // The file system renames no open file, or it keeps temporary files named.
    Close();
    return ::MoveFileExW(strTempPath.c_str(), strTargetPath.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void Win32FileSink::Discard() {
    if (hFile == INVALID_HANDLE_VALUE) return;
    if (strTempPath.empty()) {
        Close();
        return;
    }
    const std::lock_guard<std::recursive_mutex> lock(pendingMutex);
    const bool bGoesOnClose = bDeleteOnClose;
    Close();
    if (!bGoesOnClose) ::DeleteFileW(strTempPath.c_str());
    ClearPendingTemp(strTempPath);
    strTempPath.clear();
}
