// File URIs and paths.
#include "lsp/uri.h"

#include <cctype>

namespace {

int HexValue(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    // Negative marks a character that is no hex digit, as 0 is a valid value.
    return -1;
}

// The size is tested first, so a path too short for a letter and a colon at `nAt` is never
// indexed.
bool IsDriveLetterPath(const std::string& strPath, std::size_t nAt) {
    return strPath.size() >= nAt + 2 && std::isalpha(static_cast<unsigned char>(strPath[nAt])) &&
           strPath[nAt + 1] == ':';
}

}  // namespace

std::optional<std::string> PathOfFileUri(const std::string& strUri) {
    constexpr const char* kScheme = "file://";
    if (strUri.compare(0, 7, kScheme) != 0) return std::nullopt;
    std::string strRest = strUri.substr(7);
    // Only a local file: no host but "localhost".
    if (strRest.compare(0, 9, "localhost") == 0) strRest.erase(0, 9);
    if (strRest.empty() || strRest[0] != '/') return std::nullopt;
    std::string strPath;
    // Decoding comes before the drive check below, so "/c%3A/x" also ends as "c:/x".
    for (std::size_t n = 0; n < strRest.size(); ++n) {
        if (strRest[n] != '%') {
            strPath += strRest[n];
            continue;
        }
        // Both digits must be there: "/a%2" has size 4 and its '%' at 2, so 4 >= 4 refuses it.
        if (n + 2 >= strRest.size()) return std::nullopt;
        const int nHigh = HexValue(strRest[n + 1]);
        const int nLow = HexValue(strRest[n + 2]);
        if (nHigh < 0 || nLow < 0) return std::nullopt;
        // "%20" gives 2 * 16 + 0 = 32, a space; a UTF-8 character is rebuilt byte by byte.
        strPath += static_cast<char>(nHigh * 16 + nLow);
        n += 2;
    }
    // An escaped "%00" would cut the path short wherever it is taken as a C string.
    if (strPath.find('\0') != std::string::npos) return std::nullopt;
    // "/C:/x" is a Windows drive's path.
    if (IsDriveLetterPath(strPath, 1)) strPath.erase(0, 1);
    return strPath;
}

std::string FileUriOfPath(const std::string& strPath) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string strUri = "file://";
    if (IsDriveLetterPath(strPath, 0)) strUri += '/';
    for (const char ch : strPath) {
        // Unsigned, so bytes above 127 are valid for isalnum and index `kHex` within its 16
        // digits.
        const auto uch = static_cast<unsigned char>(ch);
        if (std::isalnum(uch) || ch == '/' || ch == '-' || ch == '_' || ch == '.' || ch == '~' ||
            ch == ':') {
            strUri += ch;
        } else if (ch == '\\') {
            strUri += '/';
        } else {
            strUri += '%';
            strUri += kHex[uch >> 4];
            strUri += kHex[uch & 15];
        }
    }
    return strUri;
}

std::string FolderOf(const std::string& strPath) {
    const std::size_t nSlash = strPath.find_last_of("/\\");
    if (nSlash == std::string::npos) return ".";
    return nSlash == 0 ? "/" : strPath.substr(0, nSlash);
}

std::string ResolvedPath(const std::string& strFolder, const std::string& strPath) {
    const bool bAbsolute = (!strPath.empty() && (strPath[0] == '/' || strPath[0] == '\\')) ||
                           IsDriveLetterPath(strPath, 0);
    if (bAbsolute || strPath.empty()) return strPath;
    // `strFolder` must not be empty, as back() needs a character; FolderOf never returns an empty
    // one.
    return strFolder + (strFolder.back() == '/' ? "" : "/") + strPath;
}
