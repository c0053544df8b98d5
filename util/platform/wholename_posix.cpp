// Whole names on POSIX: a relative name is put after the current folder. The
// ".." are left in: through a symbolic link they do not lead where the text
// says.
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "util/platform/wholename.h"

std::string WholeNameOf(const std::string& strPath) {
    if (strPath.empty() || strPath[0] == '/') return strPath;
    std::vector<char> folder(4096);
    while (::getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE || folder.size() > (1u << 20)) return strPath;
        folder.resize(folder.size() * 2);
    }
    std::string strWhole(folder.data());
    if (strWhole.empty() || strWhole.back() != '/') strWhole += '/';
    return strWhole + strPath;
}
