// Reading a file through a POSIX file descriptor.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "util/bytesource.h"

namespace {

class PosixFileSource : public FileSource {
  public:
    PosixFileSource(int nFd, const struct stat& fileStatus) : nFd(nFd) {
        identity.bRegular = S_ISREG(fileStatus.st_mode);
        identity.nVolume = static_cast<std::uint64_t>(fileStatus.st_dev);
        identity.nFile = static_cast<std::uint64_t>(fileStatus.st_ino);
    }
    ~PosixFileSource() override { ::close(nFd); }
    PosixFileSource(const PosixFileSource&) = delete;
    PosixFileSource& operator=(const PosixFileSource&) = delete;

    long Read(char* pBuffer, std::size_t nSize) override {
        for (;;) {
            const ssize_t nRead = ::read(nFd, pBuffer, nSize);
            if (nRead >= 0) return static_cast<long>(nRead);
            if (errno != EINTR) return -1;
        }
    }
    const stFileIdentity& Identity() const override { return identity; }

  private:
    int nFd;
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
