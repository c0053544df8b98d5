// The compile stage: reads the score line by line into sections, numbers the
// channel sections CH1, CH2, ... in input order and records them in the
// channel table.
#include <algorithm>
#include <iterator>
#include <string_view>

#include "converter/plainline.h"
#include "converter/threeml.h"
#include "util/stringutil.h"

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
    const std::string::size_type nStart = strMML.size();
    strMML.resize(nStart + svLine.size() + 16);
    char* const pEnd = CopyPlainLine(svLine.data(), svLine.size(), &strMML[nStart]);
    if (pEnd == nullptr) {
        strMML.resize(nStart);
        return false;
    }
    strMML.resize(static_cast<std::string::size_type>(pEnd - strMML.data()));
    return true;
}
