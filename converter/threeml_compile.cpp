// The compile stage: reads the score line by line into sections, numbers the
// channel sections CH1, CH2, ... in input order and records them in the
// channel table.
#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "converter/threeml.h"
#include "util/stringutil.h"

namespace {

// Byte table for plain MML lines: the upper-case form of every byte in the low
// bits, a flag for the bytes that give a line a kind other than data or blank,
// and a flag for the bytes that are kept (all but the space).
constexpr unsigned kSpecialFlag = 0x100;
constexpr unsigned kKeepFlag = 0x200;

struct PlainLineTable {
    std::array<std::uint16_t, 256> entry{};
    PlainLineTable() {
        for (unsigned n = 0; n < 256; ++n) {
            unsigned nEntry = n >= 'a' && n <= 'z' ? n - 'a' + 'A' : n;
            if (n == '[' || n == ']' || n == '/' || n == '=') nEntry |= kSpecialFlag;
            if (n != ' ') nEntry |= kKeepFlag;
            entry[n] = static_cast<std::uint16_t>(nEntry);
        }
    }
};

const PlainLineTable kPlainLine;

}  // namespace

bool ThreeML::Compile() {
    std::string strToken;
    // Reused for every data line, so that reading a line allocates nothing.
    stToken dataToken;
    std::unique_ptr<stToken> pTokenSection;
    std::unique_ptr<TokenVector> pTokenVector;
    // The MML of the section being read; it keeps its memory from section to
    // section, and each section gets an exact copy when it is filed.
    std::string strSectionMML;
    auto fileSection = [&]() {
        if (pTokenVector != nullptr && !strSectionMML.empty()) {
            pTokenVector->push_back(stToken{DATA_TYPE_VALUE, std::string(), strSectionMML});
        }
        strSectionMML.clear();
        AddToken(std::move(pTokenSection), std::move(pTokenVector));
    };
    bool bSyntaxError = false;
    nChannelId = 0;
    const bool bVerbose = GetVerbose();

    while (in.Good()) {
        const std::string_view svLine = in.ReadLineView();
        // Most lines of a score are plain MML, added to the section in one step.
        if (!bVerbose && pTokenVector != nullptr && AppendPlainLine(strSectionMML, svLine)) {
            continue;
        }
        strToken.assign(svLine.data(), svLine.size());
        charcase(strToken, UPPERCASE);
        if (bVerbose) console << strToken << '\n';

        const TokenType tokenType = CheckToken(strToken);
        switch (tokenType) {
            case TOKEN_TYPE_SECTION:
                fileSection();
                pTokenVector = std::make_unique<TokenVector>();
                pTokenSection = std::make_unique<stToken>();
                ExtractTokenValue(tokenType, strToken, *pTokenSection);
                break;
            case TOKEN_TYPE_DATA:
            case TOKEN_TYPE_OPEN_MULTI_LINES_REMARKS:
            case TOKEN_TYPE_CLOSE_MULTI_LINES_REMARKS:
                if (pTokenVector == nullptr) {
                    bSyntaxError = true;
                    console << "Syntax error. Undefined section\n";
                } else {
                    ExtractTokenValue(tokenType, strToken, dataToken);
                    AppendMML(strSectionMML, dataToken.strValue);
                }
                break;
            default:
                break;
        }
        if (bSyntaxError) {
            console << "The input MML file has errors. Unable to generate output MML file\n";
            break;
        }
    }

    // A read error leaves the score incomplete: it must not become an MSD file.
    const bool bReadError = in.Failed();
    if (bReadError) {
        console << "MML.Compile() - Error to read MML input file [" << strInputFileName << "]";
    }
    if (bSyntaxError || bReadError) {
        Clear();
    } else {
        fileSection();
    }
    in.Close();
    return !bSyntaxError && !bReadError;
}

void ThreeML::AddToken(std::unique_ptr<stToken> pTokenSection,
                       std::unique_ptr<TokenVector> pTokenVector) {
    if (pTokenVector == nullptr || pTokenSection == nullptr) return;
    if (!IsReservedSection(pTokenSection->strKey)) {
        pTokenSection->strKey = "CH" + std::to_string(nChannelId + 1);
        // Positions only grow: the new entry goes at the end of the table.
        channels.emplace_hint(channels.end(), nChannelId, pTokenSection->strKey);
        ++nChannelId;
    }
    compiledMML.emplace_back(std::move(pTokenSection), std::move(pTokenVector));
}

void ThreeML::AppendMML(std::string& strMML, const std::string& strValue) {
    // Every reader of a section's MML deletes its spaces first: they are
    // deleted here, once, while the value is copied.
    std::copy_if(strValue.begin(), strValue.end(), std::back_inserter(strMML),
                 [](char ch) { return ch != ' '; });
}

bool ThreeML::AppendPlainLine(std::string& strMML, std::string_view svLine) {
    // A line without "[", "]", "/" and "=" is data or blank, and its value is
    // the line itself: upper-cased and without spaces it is what the section
    // gains. Any other line is left to the full grammar.
    const std::string::size_type nStart = strMML.size();
    strMML.resize(nStart + svLine.size());
    char* pOut = &strMML[nStart];
    unsigned nSpecial = 0;
    for (const char ch : svLine) {
        const unsigned nEntry = kPlainLine.entry[static_cast<unsigned char>(ch)];
        nSpecial |= nEntry;
        *pOut = static_cast<char>(nEntry);
        pOut += (nEntry & kKeepFlag) != 0;
    }
    nSpecial &= kSpecialFlag;
    if (nSpecial != 0) {
        strMML.resize(nStart);
        return false;
    }
    strMML.resize(static_cast<std::string::size_type>(pOut - strMML.data()));
    return true;
}
