// Paths on POSIX: only "/" separates names; "\" and ":" are bytes of a name.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "util/platform/linkpath_posix.h"
#include "util/platform/pathnames.h"

bool IsNameSeparator(char chByte) {
    return chByte == '/';
}

bool IsAbsolutePath(const std::string& strPath) {
    return !strPath.empty() && strPath[0] == '/';
}

bool NamesAnOpenFile(const std::string& strPath) {
    // A process's open files are the names of a folder "fd" in /proc
    // (/dev/stdout and /dev/fd lead there by links).
    std::string strCurrent = strPath;
    for (int nDepth = 0; nDepth < 40; ++nDepth) {
        char* const szFolder = ::realpath(DirectoryOf(strCurrent).c_str(), nullptr);
        if (szFolder == nullptr) return false;
        const std::string strFolder = szFolder;
        std::free(szFolder);
        if (strFolder.rfind("/proc/", 0) == 0 && strFolder.size() > 9 &&
            strFolder.compare(strFolder.size() - 3, 3, "/fd") == 0) {
            return true;
        }
        struct stat linkStatus {};
        if (::lstat(strCurrent.c_str(), &linkStatus) != 0 || !S_ISLNK(linkStatus.st_mode))
            return false;
        std::string strLink(PATH_MAX, '\0');
        const ssize_t nLength = ::readlink(strCurrent.c_str(), &strLink[0], strLink.size());
        if (nLength <= 0) return false;
        strLink.resize(static_cast<std::size_t>(nLength));
        strCurrent = strLink[0] == '/' ? strLink : DirectoryOf(strCurrent) + "/" + strLink;
    }
    return false;
}
