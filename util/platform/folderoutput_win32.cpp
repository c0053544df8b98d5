// Outputs kept inside a folder on Windows: the place is found with every
// link and junction followed, and the output opened there as any output
// file (a link made between the look and the open is not caught here).
#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <system_error>

#include "util/platform/folderoutput.h"

namespace {

// The same path whatever the case of its letters and its separators.
std::wstring Folded(const std::string& strPath) {
    std::wstring strWide = std::filesystem::u8path(strPath).wstring();
    std::transform(strWide.begin(), strWide.end(), strWide.begin(),
                   [](wchar_t chChar) { return chChar == L'\\' ? L'/' : std::towlower(chChar); });
    return strWide;
}

}  // namespace

std::string FinalPlaceOf(const std::string& strPath) {
    std::error_code error;
    const std::filesystem::path place =
        std::filesystem::weakly_canonical(std::filesystem::u8path(strPath), error);
    if (error) return std::string();
    return place.generic_u8string();
}

bool PlaceIsInside(const std::string& strPlace, const std::string& strFolder) {
    const std::wstring strFoldedPlace = Folded(strPlace);
    std::wstring strFoldedFolder = Folded(strFolder);
    if (strFoldedFolder.empty()) return false;
    if (strFoldedFolder.back() != L'/') strFoldedFolder += L'/';
    return strFoldedPlace.size() > strFoldedFolder.size() &&
           strFoldedPlace.compare(0, strFoldedFolder.size(), strFoldedFolder) == 0;
}

std::unique_ptr<ByteSink> OpenOutputInFolder(const std::string& strFolder,
                                             const std::string& strPlace,
                                             const stFileIdentity* pInput,
                                             FolderOutputError& error) {
    error = FolderOutputError::CANNOT_CREATE;
    if (!PlaceIsInside(strPlace, strFolder)) return nullptr;
    stFileIdentity target;
    if (IdentityOfPath(strPlace, target) && !target.bRegular) {
        error = FolderOutputError::NOT_REGULAR;
        return nullptr;
    }
    FileSink::OpenError openError = FileSink::OpenError::NONE;
    std::unique_ptr<FileSink> pSink = FileSink::Open(strPlace, pInput, openError);
    if (pSink == nullptr && openError == FileSink::OpenError::SAME_AS_INPUT)
        error = FolderOutputError::SAME_AS_INPUT;
    if (pSink != nullptr) error = FolderOutputError::NONE;
    return pSink;
}
