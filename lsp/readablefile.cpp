// Checking a named file before it is read, and reading it within its bound.
#include "lsp/readablefile.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "util/bytesource.h"

std::optional<std::string> ReasonNotToRead(const std::string& strPath, std::uintmax_t nMostBytes) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(fs::u8path(strPath), error);
    if (status.type() == fs::file_type::not_found) return std::nullopt;
    if (error) return "cannot be looked at: " + error.message();
    if (status.type() != fs::file_type::regular) return std::string("is not a regular file");
    const std::uintmax_t nSize = fs::file_size(fs::u8path(strPath), error);
    if (error) return "cannot be looked at: " + error.message();
    if (nSize > nMostBytes)
        return "has " + std::to_string(nSize) + " bytes, more than the " +
               std::to_string(nMostBytes) + " taken";
    return std::nullopt;
}

std::string ReasonTooLong(std::uintmax_t nMostBytes) {
    return "has more than the " + std::to_string(nMostBytes) + " bytes taken";
}

std::optional<std::string> ReadBoundedFile(const std::string& strPath, std::uintmax_t nMostBytes,
                                           std::string& strReason) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::status(fs::u8path(strPath), error).type() == fs::file_type::not_found) {
        strReason = "does not exist";
        return std::nullopt;
    }
    if (const std::optional<std::string> reason = ReasonNotToRead(strPath, nMostBytes)) {
        strReason = *reason;
        return std::nullopt;
    }
    // Through the platform's files: on Windows a UTF-8 name is opened wide.
    const std::unique_ptr<FileSource> pSource = FileSource::Open(strPath);
    if (pSource == nullptr) {
        strReason = "cannot be opened";
        return std::nullopt;
    }
    // Read in steps up to one byte past the bound: the size the file told may
    // be wrong, or it may grow meanwhile.
    constexpr std::size_t kStep = std::size_t{1} << 16;
    std::string strText;
    for (;;) {
        const std::size_t nStart = strText.size();
        strText.resize(nStart + kStep);
        const long nRead = pSource->Read(&strText[nStart], kStep);
        strText.resize(nStart + static_cast<std::size_t>(std::max(nRead, 0L)));
        if (strText.size() > nMostBytes) {
            strReason = ReasonTooLong(nMostBytes);
            return std::nullopt;
        }
        if (nRead < 0) {
            strReason = "cannot be read to its end";
            return std::nullopt;
        }
        if (nRead == 0) break;
    }
    return strText;
}
