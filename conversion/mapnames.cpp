// Relating two paths by their names alone, as written.
#include "conversion/mapnames.h"

#include <algorithm>
#include <vector>

#include "util/platform/pathnames.h"

namespace {

// The names between separators, without empty ones and ".".
std::vector<std::string> NamesOf(const std::string& strPath) {
    std::vector<std::string> names;
    std::string strName;
    // Runs one step past the last byte, so the final name is stored by the same branch as one
    // before a separator. "a//./b" gives "a", "b"; ".." is kept.
    for (std::size_t nPos = 0; nPos <= strPath.size(); ++nPos) {
        if (nPos == strPath.size() || IsNameSeparator(strPath[nPos])) {
            if (!strName.empty() && strName != ".") names.push_back(strName);
            strName.clear();
        } else {
            strName += strPath[nPos];
        }
    }
    return names;
}

std::string WithSlashes(std::string strPath) {
    std::replace_if(strPath.begin(), strPath.end(), IsNameSeparator, '/');
    return strPath;
}

}  // namespace

std::string MapFileField(const std::string& strMsdPath) {
    // The reverse iterator's base() is the position just after the separator found; without one it
    // is the beginning, and the whole path is returned.
    const auto itSeparator = std::find_if(strMsdPath.rbegin(), strMsdPath.rend(), IsNameSeparator);
    return std::string(itSeparator.base(), strMsdPath.end());
}

std::string MapSourceName(const std::string& strMapPath, const std::string& strSourcePath) {
    if (IsAbsolutePath(strMapPath) != IsAbsolutePath(strSourcePath))
        return WithSlashes(strSourcePath);
    // A drive letter is a name like any other: two drives share nothing.
    std::vector<std::string> folder = NamesOf(strMapPath);
    if (!folder.empty()) folder.pop_back();
    if (std::find(folder.begin(), folder.end(), "..") != folder.end())
        return WithSlashes(strSourcePath);
    const std::vector<std::string> source = NamesOf(strSourcePath);
    std::size_t nShared = 0;
    // The source's last name is never counted as shared, so the result still ends in it.
    while (nShared < folder.size() && nShared + 1 < source.size() &&
           folder[nShared] == source[nShared]) {
        ++nShared;
    }
    // Both paths are absolute here, mixed pairs having returned above. Relative ones go on with
    // nothing shared.
    if (IsAbsolutePath(strMapPath) && nShared == 0) return WithSlashes(strSourcePath);
    std::string strRelative;
    // One step up for each folder not shared: from "out/maps/a.map", "out/src/b.mml" shares "out"
    // and becomes "../src/b.mml".
    for (std::size_t nUp = nShared; nUp < folder.size(); ++nUp) strRelative += "../";
    for (std::size_t nName = nShared; nName < source.size(); ++nName) {
        strRelative += source[nName];
        if (nName + 1 < source.size()) strRelative += '/';
    }
    return strRelative;
}
