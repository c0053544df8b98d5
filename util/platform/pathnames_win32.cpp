// Paths on Windows: "/" and "\" separate names, and a drive letter with its
// colon starts a path at the root of that drive.
#include "util/platform/pathnames.h"

bool IsNameSeparator(char chByte) {
    return chByte == '/' || chByte == '\\';
}

bool IsAbsolutePath(const std::string& strPath) {
    if (!strPath.empty() && IsNameSeparator(strPath[0])) return true;
    return strPath.size() >= 2 && strPath[1] == ':';
}

bool NamesAnOpenFile(const std::string& /*strPath*/) {
    // The console's names (CON, CONOUT$) are devices, refused as such.
    return false;
}
