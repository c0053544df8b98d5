// The line grammar: what kind of line a score line is, and the key and value
// that a section header, a data line or a remark line carries.
#include <string_view>

#include "converter/core/threeml.h"
#include "converter/plain/plainline.h"
#include "util/stringutil.h"

namespace {

// Stores `svText` without its outer spaces in `strTarget`, reusing its memory.
void AssignTrimmed(std::string& strTarget, std::string_view svText) {
    // Only the space character counts as outer, so a tab or carriage return at either end stays.
    // Text that is empty or all spaces has no first match and leaves the target empty.
    const std::string_view::size_type nFirst = svText.find_first_not_of(' ');
    if (nFirst == std::string_view::npos) {
        strTarget.clear();
        return;
    }
    const std::string_view::size_type nLast = svText.find_last_not_of(' ');
    strTarget.assign(svText.data() + nFirst, nLast - nFirst + 1);
}

}  // namespace

// The view borrows the caller's string, so classifying copies nothing.
TokenType ThreeML::CheckToken(const std::string& strToken) {
    return ClassifyLine(strToken);
}

// The order of the tests sets the precedence. Brackets win wherever they stand and in either
// order, so "// [x]" is a section; blankness is tested last.
TokenType ThreeML::ClassifyLine(std::string_view svLine) {
    if (svLine.find('[') != std::string_view::npos && svLine.find(']') != std::string_view::npos) {
        return TOKEN_TYPE_SECTION;
    }
    // Every remark marker holds a "/": one walk over the slashes finds all three.
    bool bOneLine = false;
    bool bOpen = false;
    bool bClose = false;
    for (std::string_view::size_type nPos = svLine.find('/'); nPos != std::string_view::npos;
         nPos = svLine.find('/', nPos + 1)) {
        // The null stands for the byte after a final slash and matches neither marker.
        const char chNext = nPos + 1 < svLine.size() ? svLine[nPos + 1] : '\0';
        bOneLine = bOneLine || chNext == '/';
        bOpen = bOpen || chNext == '*';
        bClose = bClose || (nPos > 0 && svLine[nPos - 1] == '*');
    }
    if (bOneLine) return TOKEN_TYPE_ONE_LINE_REMARKS;
    if (bOpen) return TOKEN_TYPE_OPEN_MULTI_LINES_REMARKS;
    if (bClose) return TOKEN_TYPE_CLOSE_MULTI_LINES_REMARKS;
    if (IsBlankLine(svLine)) return TOKEN_TYPE_BLANK;
    return TOKEN_TYPE_DATA;
}

// The views returned point into `svLine` and live no longer than its text. Data fills only the
// first; sections, one-line remarks and blanks give two empty views.
std::pair<std::string_view, std::string_view> ThreeML::LineValue(TokenType type,
                                                                 std::string_view svLine) {
    if (type == TOKEN_TYPE_DATA) {
        const std::string_view::size_type nPos = svLine.find('=');
        // Only the first "=" splits: "a=b=c" gives "b=c".
        return {nPos == std::string_view::npos ? svLine : svLine.substr(nPos + 1), {}};
    }
    if (type == TOKEN_TYPE_OPEN_MULTI_LINES_REMARKS ||
        type == TOKEN_TYPE_CLOSE_MULTI_LINES_REMARKS) {
        // What stands outside the remark: before its opening and after its close.
        const std::string_view::size_type nOpenRemPos = svLine.find("/*");
        const std::string_view::size_type nCloseRemPos = svLine.find("*/");
        return {nOpenRemPos == std::string_view::npos ? std::string_view()
                                                      : svLine.substr(0, nOpenRemPos),
                nCloseRemPos == std::string_view::npos ? std::string_view()
                                                       : svLine.substr(nCloseRemPos + 2)};
    }
    return {};
}

void ThreeML::ExtractTokenValue(TokenType type, const std::string& strToken, stToken& token) {
    const std::string_view svLine(strToken);
    switch (type) {
        case TOKEN_TYPE_SECTION: {
            // For "[ Melody ]" the brackets are at 0 and 9, so the name is the 8 bytes between
            // them, stored as "Melody".
            const std::string_view::size_type nStart = svLine.find('[');
            const std::string_view::size_type nEnd = svLine.find(']');
            // A "]" in front of the first "[" closes nothing: the name then runs
            // to the end of the line.
            const std::string_view svName = nEnd > nStart
                                                ? svLine.substr(nStart + 1, nEnd - nStart - 1)
                                                : svLine.substr(nStart + 1);
            token.type = DATA_TYPE_KEY_VALUE;
            AssignTrimmed(token.strKey, svName);
            token.strValue = token.strKey;
            break;
        }
        case TOKEN_TYPE_DATA: {
            const std::string_view svValue = LineValue(type, svLine).first;
            // Equal sizes mean there was no "=", since a value after one is at least a byte
            // shorter than its line.
            if (svValue.size() == svLine.size()) {
                token.type = DATA_TYPE_VALUE;
                token.strKey.clear();
            } else {
                token.type = DATA_TYPE_KEY_VALUE;
                // The extra 1 is the "=" itself: "tempo = 120" has 11 bytes and its value 4,
                // leaving the 6 of "tempo ". A line starting with "=" gets an empty key but stays
                // a key and value.
                AssignTrimmed(token.strKey, svLine.substr(0, svLine.size() - svValue.size() - 1));
            }
            AssignTrimmed(token.strValue, svValue);
            break;
        }
        case TOKEN_TYPE_OPEN_MULTI_LINES_REMARKS:
        case TOKEN_TYPE_CLOSE_MULTI_LINES_REMARKS: {
            const auto outside = LineValue(type, svLine);
            token.type = DATA_TYPE_VALUE;
            token.strKey.clear();
            std::string& strOutside = token.strValue;
            strOutside.assign(outside.first.data(), outside.first.size());
            strOutside.append(outside.second.data(), outside.second.size());
            trim(strOutside);
            break;
        }
        // The token keeps whatever it held before the call.
        default:
            break;
    }
}
