// Checking a named file before it is read.
#include "lsp/readablefile.h"

#include <filesystem>
#include <system_error>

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
