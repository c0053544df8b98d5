// The compile stage: reads the score line by line into sections, numbers the
// channel sections CH1, CH2, ... in input order and records them in the
// channel table. Each channel section is filed through the tempo finder and
// the filter chain, and written out at once when the beginning of the MSD
// file is already written.
#include <string_view>

#include "converter/plainline.h"
#include "converter/threeml.h"
#include "util/stringutil.h"

bool ThreeML::Compile() {
    if (pDiagnosticSink != nullptr || pOriginSink != nullptr) return CompileReporting();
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

void ThreeML::FileSection(std::unique_ptr<stToken> pTokenSection,
                          std::unique_ptr<TokenVector> pTokenVector, std::string_view svMML) {
    if (pTokenVector == nullptr || pTokenSection == nullptr) return;
    if (IsReservedSection(pTokenSection->strKey)) {
        if (!svMML.empty())
            pTokenVector->push_back(stToken{DATA_TYPE_VALUE, {}, std::string(svMML)});
        AddToken(std::move(pTokenSection), std::move(pTokenVector));
        return;
    }
    // The tempo is looked for in the MML as read, then the section goes
    // through the filter chain while its MML is still in the cache. Its MML
    // holds no spaces, so the chain's first step, deleting them, is skipped.
    strFiltered.assign(svMML.data(), svMML.size());
    PreFilters(strFiltered);
    FilterSection(strFiltered);
    FileFilteredSection(std::move(pTokenSection), std::move(pTokenVector));
}

void ThreeML::FileFilteredSection(std::unique_ptr<stToken> pTokenSection,
                                  std::unique_ptr<TokenVector> pTokenVector) {
    AddToken(std::move(pTokenSection), std::move(pTokenVector));
    const auto& filed = compiledMML.back();
    if (bHeaderWritten) {
        // Written at once, and not kept: a score's size in memory does not
        // grow with its length.
        WriteSection(filed.first->strKey, strFiltered,
                     pOriginSink != nullptr ? &sectionSpans : nullptr);
        compiledMML.pop_back();
        return;
    }
    if (pOriginSink != nullptr) {
        filedSpans.push_back(std::move(sectionSpans));
        sectionSpans.Clear();
    }
    // Kept until written: the section takes the filtered text itself.
    if (!strFiltered.empty()) {
        filed.second->push_back(stToken{DATA_TYPE_VALUE, {}, std::move(strFiltered)});
        strFiltered.clear();
    }
    if (HeaderKnown()) WriteHeaderAndFiledSections();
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

void ThreeML::AppendMML(SectionText& sectionMML, std::string_view svValue) {
    // Every reader of a section's MML deletes its spaces first: they are
    // deleted here, once, while the value is copied.
    sectionMML.Commit(
        CopyUpperWithoutSpaces(svValue.data(), svValue.size(), sectionMML.Reserve(svValue.size())));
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

void ThreeML::ReportSyntaxErrorEnd() {
    console << "The input MML file has errors. Unable to generate output MML file\n";
}

bool ThreeML::ReportReadError() {
    // A read error leaves the score incomplete: it must not become an MSD file.
    if (!in.Failed()) return false;
    console << "MML.Compile() - Error to read MML input file [" << strInputFileName << "]";
    return true;
}
