// Byte sources over memory and over POSIX file descriptors.
#include "util/bytesource.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

long MemorySource::Read(char* pBuffer, std::size_t nSize) {
    const std::size_t nCount = std::min(nSize, svText.size() - nPos);
    if (nCount == 0) return 0;
    std::memcpy(pBuffer, svText.data() + nPos, nCount);
    nPos += nCount;
    return static_cast<long>(nCount);
}

std::unique_ptr<FileSource> FileSource::Open(const std::string& strPath) {
    const int nFd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (nFd < 0) return nullptr;
    struct stat fileStatus {};
    if (::fstat(nFd, &fileStatus) != 0 || S_ISDIR(fileStatus.st_mode)) {
        ::close(nFd);
        return nullptr;
    }
    return std::make_unique<FileSource>(nFd, fileStatus);
}

FileSource::~FileSource() {
    ::close(nFd);
}

long FileSource::Read(char* pBuffer, std::size_t nSize) {
    for (;;) {
        const ssize_t nRead = ::read(nFd, pBuffer, nSize);
        if (nRead >= 0) return static_cast<long>(nRead);
        if (errno != EINTR) return -1;
    }
}
