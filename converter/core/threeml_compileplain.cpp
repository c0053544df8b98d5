// The compile stage's plain path: the score's lines are read in runs, each
// channel section's MML copied upper-cased and without spaces, and each
// section filed through the tempo finder and the filter chain as it ends.
#include <string_view>

#include "converter/core/threeml.h"
#include "converter/plain/plainline.h"
#include "util/stringutil.h"

bool ThreeML::CompilePlain() {
    std::string strToken;
    // Reused for every data line, so that reading a line allocates nothing.
    stToken dataToken;
    std::unique_ptr<stToken> pTokenSection;
    std::unique_ptr<TokenVector> pTokenVector;
    // The MML of the section being read; it keeps its memory from section to
    // section.
    SectionText sectionMML;
    auto fileSection = [&]() {
        FileSection(std::move(pTokenSection), std::move(pTokenVector), sectionMML.View());
        sectionMML.Clear();
    };
    bool bSyntaxError = false;
    nChannelId = 0;
    bHeaderWritten = false;
    const bool bVerbose = GetVerbose();
    while (in.Good()) {
        // Inside a section, quiet, most lines are plain MML: a run of them is
        // added in one step, every other line but a section header in another.
        const bool bShortcut = !bVerbose && pTokenVector != nullptr;
        if (bShortcut) {
            const std::size_t nPlain = AppendPlainLines(sectionMML, in.PeekLines());
            in.Skip(nPlain);
            if (nPlain > 0) continue;
        }
        const std::string_view svLine = in.ReadLineView();
        if (bShortcut && AppendLine(sectionMML, svLine)) continue;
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
                    AppendMML(sectionMML, dataToken.strValue);
                }
                break;
            default:
                break;
        }
        if (bSyntaxError) {
            ReportSyntaxErrorEnd();
            break;
        }
    }

    const bool bReadError = ReportReadError();
    if (bSyntaxError || bReadError) {
        Clear();
    } else {
        fileSection();
    }
    in.Close();
    return !bSyntaxError && !bReadError;
}

bool ThreeML::AppendLine(SectionText& sectionMML, std::string_view svLine) {
    const TokenType type = ClassifyLine(svLine);
    if (type == TOKEN_TYPE_SECTION) return false;
    // Letter case moves no marker, so the value is found in the raw line and
    // upper-cased as it is copied; the trimming of its spaces is part of
    // deleting them all.
    const auto value = LineValue(type, svLine);
    AppendMML(sectionMML, value.first);
    AppendMML(sectionMML, value.second);
    return true;
}

std::size_t ThreeML::AppendPlainLines(SectionText& sectionMML, std::string_view svLines) {
    std::size_t nTaken = 0;
    char* const pEnd = CopyLeadingPlainLines(svLines.data(), svLines.size(),
                                             sectionMML.Reserve(svLines.size()), nTaken);
    sectionMML.Commit(pEnd);
    return nTaken;
}
