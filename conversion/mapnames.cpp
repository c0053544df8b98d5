// Relating two paths by their names alone, as written.
#include "conversion/mapnames.h"

#include <algorithm>
#include <vector>

namespace {

bool IsSeparator(char chByte) {
    return chByte == '/' || chByte == '\\';
}

// A path starting at the root of a file system or a drive.
bool IsAbsolute(const std::string& strPath) {
    if (!strPath.empty() && IsSeparator(strPath[0])) return true;
    return strPath.size() >= 2 && strPath[1] == ':';
}

// The names between separators, without empty ones and ".".
std::vector<std::string> NamesOf(const std::string& strPath) {
    std::vector<std::string> names;
    std::string strName;
    for (std::size_t nPos = 0; nPos <= strPath.size(); ++nPos) {
        if (nPos == strPath.size() || IsSeparator(strPath[nPos])) {
            if (!strName.empty() && strName != ".") names.push_back(strName);
            strName.clear();
        } else {
            strName += strPath[nPos];
        }
    }
    return names;
}

std::string WithSlashes(std::string strPath) {
    std::replace(strPath.begin(), strPath.end(), '\\', '/');
    return strPath;
}

}  // namespace

std::string MapFileField(const std::string& strMsdPath) {
    const auto itSeparator = std::find_if(strMsdPath.rbegin(), strMsdPath.rend(), IsSeparator);
    return std::string(itSeparator.base(), strMsdPath.end());
}

std::string MapSourceName(const std::string& strMapPath, const std::string& strSourcePath) {
    if (IsAbsolute(strMapPath) != IsAbsolute(strSourcePath)) return WithSlashes(strSourcePath);
    // A drive letter is a name like any other: two drives share nothing.
    std::vector<std::string> folder = NamesOf(strMapPath);
    if (!folder.empty()) folder.pop_back();
    if (std::find(folder.begin(), folder.end(), "..") != folder.end())
        return WithSlashes(strSourcePath);
    const std::vector<std::string> source = NamesOf(strSourcePath);
    std::size_t nShared = 0;
    while (nShared < folder.size() && nShared + 1 < source.size() &&
           folder[nShared] == source[nShared]) {
        ++nShared;
    }
    if (IsAbsolute(strMapPath) && nShared == 0) return WithSlashes(strSourcePath);
    std::string strRelative;
    for (std::size_t nUp = nShared; nUp < folder.size(); ++nUp) strRelative += "../";
    for (std::size_t nName = nShared; nName < source.size(); ++nName) {
        strRelative += source[nName];
        if (nName + 1 < source.size()) strRelative += '/';
    }
    return strRelative;
}
