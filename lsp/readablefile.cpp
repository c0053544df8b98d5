// Checking a named file before it is read, and reading it within its bound.
#include "lsp/readablefile.h"

#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "lsp/boundedsource.h"
#include "util/bytesource.h"

// Decides whether a named file may be read and reads it within a byte limit, giving refusals as
// phrases that follow the file's name in a message. ReadBoundedFile first asks ReasonNotToRead,
// which looks at type and size without opening the file, then reads through a BoundedSource given
// the same limit. A missing file is no reason in the first method, so the second tests for it
// itself.
std::optional<std::string> ReasonNotToRead(const std::string& strPath, std::uintmax_t nMostBytes) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(fs::u8path(strPath), error);
    // Tested before `error`, which may be set for a missing file too.
    if (status.type() == fs::file_type::not_found) return std::nullopt;
    if (error) return "cannot be looked at: " + error.message();
    if (status.type() != fs::file_type::regular) return std::string("is not a regular file");
    const std::uintmax_t nSize = fs::file_size(fs::u8path(strPath), error);
    if (error) return "cannot be looked at: " + error.message();
    // A file of exactly nMostBytes passes: with a limit of 100, 100 bytes are taken and 101
    // refused.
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
    // Through the platform's files (on Windows a UTF-8 name is opened wide),
    // no further than the bound: the size the file told may be wrong, or it
    // may grow meanwhile.
    std::unique_ptr<FileSource> pFile = FileSource::Open(strPath);
    if (pFile == nullptr) {
        strReason = "cannot be opened";
        return std::nullopt;
    }
    bool bPassed = false;
    BoundedSource source(std::move(pFile), nMostBytes, &bPassed);
    std::string strText;
    std::vector<char> buffer(std::size_t{1} << 16);
    long nRead = 0;
    while ((nRead = source.Read(buffer.data(), buffer.size())) > 0)
        strText.append(buffer.data(), static_cast<std::size_t>(nRead));
    // 0 ends the text, a negative count is a failure; bPassed tells the limit from other failures,
    // and the part already read is dropped.
    if (nRead < 0) {
        strReason = bPassed ? ReasonTooLong(nMostBytes) : "cannot be read to its end";
        return std::nullopt;
    }
    return strText;
}
