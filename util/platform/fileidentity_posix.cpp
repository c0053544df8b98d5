// File identities and the places of new files on POSIX: a device and an
// inode number, and a real path.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "util/fileidentity.h"
#include "util/platform/linkpath_posix.h"

// Splits on text alone, without asking the file system: "a/b" gives "a", "/b" gives "/" and a bare
// "b" gives ".", so the result can always be opened or joined to a name.
std::string DirectoryOf(const std::string& strPath) {
    const std::string::size_type nSlash = strPath.find_last_of('/');
    if (nSlash == std::string::npos) return ".";
    if (nSlash == 0) return "/";
    return strPath.substr(0, nSlash);
}

std::string NameOf(const std::string& strPath) {
    const std::string::size_type nSlash = strPath.find_last_of('/');
    return nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
}

std::string FollowDanglingLink(const std::string& strPath) {
    std::string strCurrent = strPath;
    // The bound ends a loop of links; after 40 steps the path reached so far is returned.
    for (int nDepth = 0; nDepth < 40; ++nDepth) {
        struct stat linkStatus {};
        if (::lstat(strCurrent.c_str(), &linkStatus) != 0 || !S_ISLNK(linkStatus.st_mode)) break;
        std::string strLink(PATH_MAX, '\0');
        const ssize_t nLen = ::readlink(strCurrent.c_str(), &strLink[0], strLink.size());
        if (nLen <= 0) break;
        // readlink adds no terminator, so the string is cut to the count it returned.
        strLink.resize(static_cast<std::size_t>(nLen));
        // A relative link counts from the folder of the link itself: "/a/b" holding "c" leads to
        // "/a/c".
        strCurrent = strLink[0] == '/' ? strLink : DirectoryOf(strCurrent) + "/" + strLink;
    }
    return strCurrent;
}

bool IdentityOfPath(const std::string& strPath, stFileIdentity& identity) {
    struct stat fileStatus {};
    // stat follows links, so a link has its target's identity; on failure `identity` is left
    // untouched.
    if (::stat(strPath.c_str(), &fileStatus) != 0) return false;
    identity.bRegular = S_ISREG(fileStatus.st_mode);
    identity.nVolume = static_cast<std::uint64_t>(fileStatus.st_dev);
    identity.nFile = static_cast<std::uint64_t>(fileStatus.st_ino);
    return true;
}

std::string CreationPlaceOf(const std::string& strPath) {
    const std::string strTarget = FollowDanglingLink(strPath);
    // Only the folder is resolved, since realpath fails on a file yet to be created.
    char* const szFolder = ::realpath(DirectoryOf(strTarget).c_str(), nullptr);
    if (szFolder == nullptr) return std::string();
    std::string strPlace = szFolder;
    std::free(szFolder);
    if (strPlace != "/") strPlace += '/';
    return strPlace + NameOf(strTarget);
}
