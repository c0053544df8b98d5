// quillbeat/channelMap: who plays what. The 18 output channels in the order
// the MSD file defines them, each with the section that plays it (null when
// none does), and the channel sections no channel plays; every section with
// the range of its header, for the editor to go to.
#include "service/channelmap.h"

#include "lsp/handlers.h"
#include "lsp/protocoljson.h"

using nlohmann::json;

namespace {

json SectionJson(const ThreeML::stSectionOutline& section, const LineTable& lines,
                 const TextPositions& positions) {
    const std::size_t nHeader =
        lines.Start(section.nHeaderLine) + static_cast<std::size_t>(section.nHeaderColumn) - 1;
    return json{
        {"name", section.strName},
        {"contentKey", section.strContentKey},
        {"range", RangeJson(positions, nHeader, static_cast<std::size_t>(section.nHeaderLength))}};
}

}  // namespace

void RegisterChannelMap(stServer& server) {
    Session& session = server.session;
    server.dispatcher.OnRequest("quillbeat/channelMap", [&session](const json& params) {
        const std::string strUri = DocumentUri(params);
        const auto pOutline = session.Outline(strUri);
        const std::optional<stDocument> document = session.Document(strUri);
        if (pOutline == nullptr || !document) return json(nullptr);
        const std::string& strText = *document->pText;
        const LineTable lines(strText);
        const TextPositions positions(strText, session.Encoding());
        const stChannelMap map = ChannelMapOf(*pOutline);
        json channels = json::array();
        for (const stChannelMap::stChannel& channel : map.channels) {
            json section = nullptr;
            if (channel.nSection >= 0)
                section = SectionJson(map.sections[static_cast<std::size_t>(channel.nSection)],
                                      lines, positions);
            channels.push_back(json{{"channel", channel.strChannel}, {"section", section}});
        }
        json unplayed = json::array();
        for (const int nSection : map.unplayed)
            unplayed.push_back(
                SectionJson(map.sections[static_cast<std::size_t>(nSection)], lines, positions));
        return json{{"channels", channels}, {"unplayed", unplayed}};
    });
}
