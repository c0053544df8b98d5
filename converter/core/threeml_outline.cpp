// The outline of a score: its sections as the compile stage reads them, each
// channel section with its content key and the output channels that play it.
#include <memory>

#include "converter/core/threeml.h"
#include "util/stringutil.h"

// Each header opens an entry and every later line moves that entry's last line forward, so a
// section reaches to the line before the next header, blank or remark lines included.
std::vector<ThreeML::stSectionOutline> ThreeML::Outline(std::string_view svScore) {
    const std::vector<stChannelLine> channelLines = ChannelLines();
    std::vector<stSectionOutline> sections;
    LineReader reader;
    reader.Open(std::make_unique<MemorySource>(svScore));
    std::string strLine;
    // Carried by reference through all the headers, since a section's number depends on the
    // channel sections before it.
    int nChannelSections = 0;
    long nLine = 0;
    while (reader.Good()) {
        reader.ReadLine(strLine);
        ++nLine;
        const TokenType type = ClassifyLine(strLine);
        if (type != TOKEN_TYPE_SECTION) {
            const bool bMML = type == TOKEN_TYPE_DATA ||
                              type == TOKEN_TYPE_OPEN_MULTI_LINES_REMARKS ||
                              type == TOKEN_TYPE_CLOSE_MULTI_LINES_REMARKS;
            // MML before the first header ends the reading, as in the compile stage.
            if (sections.empty() && bMML) break;
            if (!sections.empty()) sections.back().nLastLine = nLine;
            continue;
        }
        stSectionOutline section = HeaderOutline(strLine, nLine, nChannelSections, channelLines);
        sections.push_back(std::move(section));
    }
    reader.Close();
    return sections;
}

ThreeML::stSectionOutline ThreeML::HeaderOutline(const std::string& strLine, long nLine,
                                                 int& nChannelSections,
                                                 const std::vector<stChannelLine>& channelLines) {
    stSectionOutline section;
    stToken token;
    ExtractTokenValue(TOKEN_TYPE_SECTION, strLine, token);
    // The name is kept as written; the token is then refilled from the upper-cased line, because
    // the reserved test compares the key as the compile stage sees it.
    section.strName = token.strKey;
    std::string strUpper = strLine;
    charcase(strUpper, UPPERCASE);
    ExtractTokenValue(TOKEN_TYPE_SECTION, strUpper, token);
    section.nHeaderLine = nLine;
    section.nLastLine = nLine;
    const std::string::size_type nOpen = strLine.find('[');
    const std::string::size_type nClose = strLine.find(']', nOpen);
    // Columns count from 1: for "  [A]" the column is 3 and the length 3. With no closing bracket
    // the length runs to the end of the line.
    section.nHeaderColumn = static_cast<long>(nOpen) + 1;
    section.nHeaderLength =
        static_cast<long>((nClose == std::string::npos ? strLine.size() : nClose + 1) - nOpen);
    section.bReserved = IsReservedSection(token.strKey);
    if (!section.bReserved) {
        // Numbered as AddToken does it: a reserved section takes no number, so channel, reserved,
        // channel gives CH1 and CH2.
        ++nChannelSections;
        section.strContentKey = "CH" + std::to_string(nChannelSections);
        for (const stChannelLine& channelLine : channelLines) {
            // Positions count from 0, so CH3 is matched by position 2; several channels may play
            // one section, or none.
            if (channelLine.nPosition == nChannelSections - 1)
                section.playedBy.push_back(channelLine.strName);
        }
    }
    return section;
}
