// The MML of a score's channel sections as the compile stage collects it, for
// a face that reads the music as the converter receives it: traced to where
// each byte was written, as the careful path keeps it, or quickly, with the
// outline, as the plain path copies it. No conversion is run.
#include <algorithm>
#include <memory>

#include "converter/careful/tracedtext.h"
#include "converter/core/threeml.h"
#include "converter/plain/plainline.h"
#include "util/stringutil.h"

std::vector<TracedText> ThreeML::ChannelSectionsMML(std::string_view svScore) {
    std::vector<TracedText> sections;
    LineReader reader;
    reader.Open(std::make_unique<MemorySource>(svScore));
    std::string strLine;
    bool bSectionSeen = false;
    // The channel section being read; null in a reserved section.
    TracedText* pSection = nullptr;
    long nLine = 0;
    while (reader.Good()) {
        reader.ReadLine(strLine);
        ++nLine;
        const TokenType type = ClassifyLine(strLine);
        switch (type) {
            case TOKEN_TYPE_SECTION: {
                stToken token;
                ExtractTokenValue(type, strLine, token);
                std::string strKey = token.strKey;
                charcase(strKey, UPPERCASE);
                bSectionSeen = true;
                pSection = nullptr;
                if (!IsReservedSection(strKey)) {
                    sections.emplace_back();
                    pSection = &sections.back();
                }
                break;
            }
            case TOKEN_TYPE_DATA:
            case TOKEN_TYPE_OPEN_MULTI_LINES_REMARKS:
            case TOKEN_TYPE_CLOSE_MULTI_LINES_REMARKS: {
                // MML before the first header ends the reading, as a syntax
                // error ends the compile stage.
                if (!bSectionSeen) return sections;
                if (pSection == nullptr) break;
                const std::size_t nIndex = pSection->KeepLine(nLine, strLine);
                const auto value = LineValue(type, strLine);
                for (const std::string_view svPiece : {value.first, value.second}) {
                    if (svPiece.empty()) continue;
                    pSection->AddPiece(nIndex,
                                       static_cast<std::size_t>(svPiece.data() - strLine.data()),
                                       svPiece.size());
                }
                break;
            }
            default:
                break;
        }
    }
    reader.Close();
    for (TracedText& section : sections) section.MakeAsked();
    return sections;
}

std::vector<ThreeML::stSectionOutline> ThreeML::OutlineWithMML(
    std::string_view svScore,
    const std::function<void(std::size_t nSection, std::string_view svMML)>& take) {
    const std::vector<stChannelLine> channelLines = ChannelLines();
    std::vector<stSectionOutline> sections;
    int nChannelSections = 0;
    SectionText mml;
    // In a channel section: its MML is collected.
    bool bChannel = false;
    auto endSection = [&]() {
        if (bChannel) take(sections.size() - 1, mml.View());
        mml.Clear();
    };
    // The lines as the line reader gives them: a line feed ends a line, and
    // the CR before it is no part of it; a byte 26 ends the text.
    const std::size_t nEnd = std::min(svScore.find('\x1a'), svScore.size());
    std::string strLine;
    long nLine = 0;
    // The text's line feeds before its end, and one line more.
    bool bLast = false;
    for (std::size_t nStart = 0; !bLast;) {
        std::size_t nLineEnd = svScore.find('\n', nStart);
        std::size_t nNext = nLineEnd + 1;
        if (nLineEnd >= nEnd) {
            nLineEnd = nEnd;
            bLast = true;
        } else if (nLineEnd > nStart && svScore[nLineEnd - 1] == '\r') {
            --nLineEnd;
        }
        const std::string_view svLine = svScore.substr(nStart, nLineEnd - nStart);
        nStart = nNext;
        ++nLine;
        // Most lines of a section are plain MML, their whole text their value.
        if (!sections.empty() && !HoldsLineMarker(svLine.data(), svLine.size())) {
            if (bChannel) AppendMML(mml, svLine);
            sections.back().nLastLine = nLine;
            continue;
        }
        const TokenType type = ClassifyLine(svLine);
        if (type == TOKEN_TYPE_SECTION) {
            endSection();
            strLine.assign(svLine.data(), svLine.size());
            sections.push_back(HeaderOutline(strLine, nLine, nChannelSections, channelLines));
            bChannel = !sections.back().bReserved;
            continue;
        }
        const bool bMML = type == TOKEN_TYPE_DATA || type == TOKEN_TYPE_OPEN_MULTI_LINES_REMARKS ||
                          type == TOKEN_TYPE_CLOSE_MULTI_LINES_REMARKS;
        // MML before the first header ends the reading, as in the compile stage.
        if (sections.empty()) {
            if (bMML) break;
            continue;
        }
        sections.back().nLastLine = nLine;
        if (bChannel && bMML) {
            const auto value = LineValue(type, svLine);
            AppendMML(mml, value.first);
            AppendMML(mml, value.second);
        }
    }
    if (!sections.empty()) endSection();
    return sections;
}
