// Outputs kept inside a folder on POSIX: the folders on the way are opened
// one by one with O_NOFOLLOW, the temporary file is created in the last one
// and renamed over the output's name there.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "util/platform/folderoutput.h"
#include "util/platform/linkpath_posix.h"

namespace {

// A descriptor closed when it goes.
class Descriptor {
  public:
    explicit Descriptor(int nOwnedFd = -1) : nFd(nOwnedFd) {}
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return nFd; }
    int Release() {
        const int nTaken = nFd;
        nFd = -1;
        return nTaken;
    }
    void Reset(int nNew = -1) {
        if (nFd >= 0) ::close(nFd);
        nFd = nNew;
    }

  private:
    int nFd;
};

// The folder `strPlace` is in, opened from `strFolder` down without
// following a link; -1 when a step is not a folder (or is a link now).
int OpenFolderOf(const std::string& strFolder, const std::string& strPlace) {
    Descriptor folder(::open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0) return -1;
    const std::string strBelow = DirectoryOf(strPlace);
    if (strBelow == strFolder) return folder.Release();
    std::string strRest = strBelow.substr(strFolder == "/" ? 1 : strFolder.size() + 1);
    std::size_t nAt = 0;
    while (nAt <= strRest.size()) {
        std::size_t nEnd = strRest.find('/', nAt);
        if (nEnd == std::string::npos) nEnd = strRest.size();
        const std::string strStep = strRest.substr(nAt, nEnd - nAt);
        nAt = nEnd + 1;
        if (strStep.empty() || strStep == ".") continue;
        if (strStep == "..") return -1;
        const int nNext = ::openat(folder.Get(), strStep.c_str(),
                                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (nNext < 0) return -1;
        folder.Reset(nNext);
    }
    return folder.Release();
}

class FolderSink : public ByteSink {
  public:
    FolderSink(int nFolderFd, int nFileFd, std::string strTempName, std::string strFileName,
               bool bTargetExists, mode_t nTargetMode)
        : folder(nFolderFd),
          file(nFileFd),
          strTemp(std::move(strTempName)),
          strName(std::move(strFileName)),
          bKeepMode(bTargetExists),
          nMode(nTargetMode) {}
    ~FolderSink() override { Discard(); }
    FolderSink(const FolderSink&) = delete;
    FolderSink& operator=(const FolderSink&) = delete;

    bool Write(const char* pData, std::size_t nSize) override {
        if (file.Get() < 0) return false;
        while (nSize > 0) {
            const ssize_t nCount = ::write(file.Get(), pData, nSize);
            if (nCount < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            pData += nCount;
            nSize -= static_cast<std::size_t>(nCount);
        }
        return true;
    }
    bool Seal() override {
        if (file.Get() < 0) return false;
        if (!bSealed)
            bSealed = ::fsync(file.Get()) == 0 && (!bKeepMode || ::fchmod(file.Get(), nMode) == 0);
        return bSealed;
    }
    bool Commit() override {
        if (!Seal()) {
            Discard();
            return false;
        }
        const bool bClosed = ::close(file.Release()) == 0;
        // rename never follows a link at its end: whatever the name has
        // become, the new file takes it, in this folder.
        if (!bClosed ||
            ::renameat(folder.Get(), strTemp.c_str(), folder.Get(), strName.c_str()) != 0) {
            Discard();
            return false;
        }
        strTemp.clear();
        const bool bSynced = ::fsync(folder.Get()) == 0 || errno == EINVAL;
        folder.Reset();
        return bSynced;
    }
    void Discard() override {
        file.Reset();
        if (!strTemp.empty() && folder.Get() >= 0) ::unlinkat(folder.Get(), strTemp.c_str(), 0);
        strTemp.clear();
    }

  private:
    Descriptor folder;
    Descriptor file;
    std::string strTemp;
    std::string strName;
    bool bKeepMode;
    mode_t nMode;
    bool bSealed = false;
};

}  // namespace

std::string FinalPlaceOf(const std::string& strPath) {
    return CreationPlaceOf(strPath);
}

bool PlaceIsInside(const std::string& strPlace, const std::string& strFolder) {
    if (strFolder.empty() || strPlace.size() <= strFolder.size()) return false;
    if (strFolder == "/") return strPlace[0] == '/';
    return strPlace.compare(0, strFolder.size(), strFolder) == 0 &&
           strPlace[strFolder.size()] == '/';
}

std::unique_ptr<ByteSink> OpenOutputInFolder(const std::string& strFolder,
                                             const std::string& strPlace,
                                             const stFileIdentity* pInput,
                                             FolderOutputError& error) {
    error = FolderOutputError::CANNOT_CREATE;
    if (!PlaceIsInside(strPlace, strFolder)) return nullptr;
    Descriptor folder(OpenFolderOf(strFolder, strPlace));
    if (folder.Get() < 0) return nullptr;
    const std::string strName = NameOf(strPlace);
    struct stat status {};
    const bool bExists =
        ::fstatat(folder.Get(), strName.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    if (!bExists && errno != ENOENT) return nullptr;
    if (bExists) {
        // A link here was followed when the place was found: it is a link
        // again, or another one, since.
        if (S_ISLNK(status.st_mode)) return nullptr;
        stFileIdentity target;
        target.bRegular = S_ISREG(status.st_mode);
        target.nVolume = static_cast<std::uint64_t>(status.st_dev);
        target.nFile = static_cast<std::uint64_t>(status.st_ino);
        if (pInput != nullptr && SameRegularFile(*pInput, target)) {
            error = FolderOutputError::SAME_AS_INPUT;
            return nullptr;
        }
        if (!target.bRegular) {
            error = FolderOutputError::NOT_REGULAR;
            return nullptr;
        }
        // The file must be writable as it stands, or it is not ours to replace.
        Descriptor probe(
            ::openat(folder.Get(), strName.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
        if (probe.Get() < 0) return nullptr;
    }
    static std::mt19937 generator{std::random_device{}()};
    for (int nTry = 0; nTry < 100; ++nTry) {
        char szSuffix[16];
        std::snprintf(szSuffix, sizeof szSuffix, "%08x.tmp",
                      static_cast<unsigned>(generator() & 0xffffffffu));
        const std::string strTemp = "." + strName.substr(0, 180) + "." + szSuffix;
        // 0666 less the umask, as any new file; O_EXCL follows no link.
        const int nFd = ::openat(folder.Get(), strTemp.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (nFd >= 0) {
            error = FolderOutputError::NONE;
            return std::make_unique<FolderSink>(folder.Release(), nFd, strTemp, strName, bExists,
                                                status.st_mode & 07777);
        }
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}
