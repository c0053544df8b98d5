// The compile stage: reads the score line by line into sections, numbers the
// channel sections CH1, CH2, ... in input order and records them in the
// channel table.
#include "converter/threeml.h"
#include "util/stringutil.h"

bool ThreeML::Compile() {
    std::string strToken;
    std::unique_ptr<stToken> pTokenSection;
    std::unique_ptr<TokenVector> pTokenVector;
    bool bSyntaxError = false;
    nChannelId = 0;
    const bool bVerbose = GetVerbose();

    while (in.Good()) {
        in.ReadLine(strToken);
        charcase(strToken, UPPERCASE);
        if (bVerbose) console << strToken << '\n';

        const TokenType tokenType = CheckToken(strToken);
        switch (tokenType) {
            case TOKEN_TYPE_SECTION:
                AddToken(std::move(pTokenSection), std::move(pTokenVector));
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
                    pTokenVector->emplace_back();
                    ExtractTokenValue(tokenType, strToken, pTokenVector->back());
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
        AddToken(std::move(pTokenSection), std::move(pTokenVector));
    }
    in.Close();
    return !bSyntaxError && !bReadError;
}

void ThreeML::AddToken(std::unique_ptr<stToken> pTokenSection,
                       std::unique_ptr<TokenVector> pTokenVector) {
    if (pTokenVector == nullptr || pTokenSection == nullptr) return;
    if (!IsReservedSection(pTokenSection->strKey)) {
        pTokenSection->strKey = "CH" + std::to_string(nChannelId + 1);
        channels.emplace(nChannelId, pTokenSection->strKey);
        ++nChannelId;
    }
    compiledMML.emplace_back(std::move(pTokenSection), std::move(pTokenVector));
}
