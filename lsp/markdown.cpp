// Escaping for markdown.
#include "lsp/markdown.h"

#include <algorithm>
#include <cstring>

std::string EscapeMarkdown(std::string_view svText) {
    constexpr const char* kPunctuation = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
    std::string strEscaped;
    strEscaped.reserve(svText.size() * 2);
    for (const char ch : svText) {
        if (ch == '\n' || ch == '\r') {
            strEscaped += ' ';
        } else {
            if (ch != '\0' && std::strchr(kPunctuation, ch) != nullptr) strEscaped += '\\';
            strEscaped += ch;
        }
    }
    return strEscaped;
}

std::string MarkdownCode(std::string_view svText) {
    std::size_t nLongest = 0;
    std::size_t nRun = 0;
    std::string strText;
    strText.reserve(svText.size());
    for (const char ch : svText) {
        nRun = ch == '`' ? nRun + 1 : 0;
        nLongest = std::max(nLongest, nRun);
        strText += ch == '\n' || ch == '\r' ? ' ' : ch;
    }
    const std::string strFence(nLongest + 1, '`');
    // A code span's content that starts and ends with a space loses one of
    // each; one that starts or ends with a backtick needs that space.
    const bool bPad = !strText.empty() && (strText.front() == '`' || strText.back() == '`' ||
                                           (strText.front() == ' ' && strText.back() == ' '));
    const std::string strPad = bPad ? " " : "";
    return strFence + strPad + strText + strPad + strFence;
}
