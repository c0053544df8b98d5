// Standard output and error on POSIX: file descriptors 1 and 2, written with
// write(2); the reason of a failure is strerror's text.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/platform/standardchannel.h"

StandardChannel::StandardChannel(Which which)
    : nHandle(which == STANDARD_OUTPUT ? STDOUT_FILENO : STDERR_FILENO) {
    const int nFd = static_cast<int>(nHandle);
    if (::fcntl(nFd, F_GETFD) != -1 || errno != EBADF) return;
    nClosedError = EBADF;
    // A closed descriptor is the lowest free one, the next file opened would
    // get it: /dev/null, open for reading only, holds its place.
    const int nNull = ::open("/dev/null", O_RDONLY);
    if (nNull >= 0 && nNull != nFd) {
        ::dup2(nNull, nFd);
        ::close(nNull);
    }
}

bool StandardChannel::Write(const char* pBytes, std::size_t nSize) {
    if (nClosedError != 0 && nError == 0) nError = nClosedError;
    while (nError == 0 && nSize > 0) {
        const ssize_t nWritten = ::write(static_cast<int>(nHandle), pBytes, nSize);
        if (nWritten < 0) {
            if (errno != EINTR) nError = static_cast<unsigned long>(errno);
            continue;
        }
        pBytes += nWritten;
        nSize -= static_cast<std::size_t>(nWritten);
    }
    return nError == 0;
}

std::string StandardChannel::FailureText() const {
    return nError == 0 ? std::string() : std::string(std::strerror(static_cast<int>(nError)));
}
