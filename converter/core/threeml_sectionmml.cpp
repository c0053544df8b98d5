// The MML of a score's channel sections as the careful path collects it, with
// where each byte was written, for a face that reads the music as the
// converter receives it. No conversion is run.
#include <memory>

#include "converter/careful/tracedtext.h"
#include "converter/core/threeml.h"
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
