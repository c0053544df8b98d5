// Reading a file through a Windows file handle, as bytes.
#include <windows.h>

#include "util/bytesource.h"
#include "util/platform/fileidentity_win32.h"
#include "util/platform/longpath_win32.h"

namespace {

class Win32FileSource : public FileSource {
  public:
    Win32FileSource(HANDLE hOpenFile, const stFileIdentity& fileIdentity)
        : hFile(hOpenFile), identity(fileIdentity) {}
    ~Win32FileSource() override { ::CloseHandle(hFile); }
    Win32FileSource(const Win32FileSource&) = delete;
    Win32FileSource& operator=(const Win32FileSource&) = delete;

    long Read(char* pBuffer, std::size_t nSize) override {
        const DWORD nWant = static_cast<DWORD>(nSize < (1u << 30) ? nSize : (1u << 30));
        DWORD nRead = 0;
        if (::ReadFile(hFile, pBuffer, nWant, &nRead, nullptr)) return static_cast<long>(nRead);
        // A pipe whose writer has gone has simply ended.
        return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    }
    const stFileIdentity& Identity() const override { return identity; }

  private:
    HANDLE hFile;
    stFileIdentity identity;
};

}  // namespace

std::unique_ptr<FileSource> FileSource::Open(const std::string& strPath) {
    const std::wstring strWide = LongWidePathOf(strPath);
    if (strWide.empty()) return nullptr;
    // Others may go on reading, writing or renaming the file meanwhile, as on
    // POSIX; a directory cannot be opened without backup semantics.
    const HANDLE hFile = ::CreateFileW(
        strWide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return nullptr;
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(hFile) == FILE_TYPE_DISK && ::GetFileInformationByHandle(hFile, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ::CloseHandle(hFile);
        return nullptr;
    }
    return std::make_unique<Win32FileSource>(hFile, IdentityOfHandle(hFile));
}
