// Reading a file through a POSIX file descriptor; one whose size the system
// does not tell is read up to a limit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "util/bytesource.h"

namespace {

class PosixFileSource : public FileSource {
  public:
    PosixFileSource(int nOpenFd, const struct stat& fileStatus)
        : nFd(nOpenFd), bSized(S_ISREG(fileStatus.st_mode) && fileStatus.st_size > 0) {
        identity.bRegular = S_ISREG(fileStatus.st_mode);
        identity.nVolume = static_cast<std::uint64_t>(fileStatus.st_dev);
        identity.nFile = static_cast<std::uint64_t>(fileStatus.st_ino);
    }
    ~PosixFileSource() override { ::close(nFd); }
    PosixFileSource(const PosixFileSource&) = delete;
    PosixFileSource& operator=(const PosixFileSource&) = delete;

    long Read(char* pBuffer, std::size_t nSize) override {
        if (!bSized) {
            // Up to the limit, then one byte more to tell the end from a file
            // that goes on.
            const std::uint64_t nLeft = kMostUnsizedBytes - nUnsizedRead;
            if (nLeft == 0) {
                char chMore = 0;
                const long nMore = ReadSome(&chMore, 1);
                return nMore == 0 ? 0 : -1;
            }
            if (nSize > nLeft) nSize = static_cast<std::size_t>(nLeft);
        }
        const long nRead = ReadSome(pBuffer, nSize);
        if (nRead > 0 && !bSized) nUnsizedRead += static_cast<std::uint64_t>(nRead);
        return nRead;
    }
    const stFileIdentity& Identity() const override { return identity; }

  private:
    long ReadSome(char* pBuffer, std::size_t nSize) {
        for (;;) {
            const ssize_t nRead = ::read(nFd, pBuffer, nSize);
            if (nRead >= 0) return static_cast<long>(nRead);
            if (errno != EINTR) return -1;
        }
    }

    int nFd;
    bool bSized;                     // a regular file that tells its size
    std::uint64_t nUnsizedRead = 0;  // bytes read so far of one that does not
    stFileIdentity identity;
};

}  // namespace

std::unique_ptr<FileSource> FileSource::Open(const std::string& strPath) {
    const int nFd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (nFd < 0) return nullptr;
    struct stat fileStatus {};
    if (::fstat(nFd, &fileStatus) != 0 || S_ISDIR(fileStatus.st_mode)) {
        ::close(nFd);
        return nullptr;
    }
    return std::make_unique<PosixFileSource>(nFd, fileStatus);
}
