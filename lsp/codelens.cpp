// textDocument/codeLens: above every section header, who plays it ("FM1",
// "FM3 · FM4", "not played") and above a channel section's how long it runs
// as written ("FM1 · 32 bars"), or what a reserved section is ("settings, not
// a channel"). The lenses run no command.
#include <algorithm>
#include <cctype>

#include "lsp/handlers.h"
#include "lsp/protocoljson.h"

using nlohmann::json;

std::string PlayedByTitle(const ThreeML::stSectionOutline& section) {
    if (section.bReserved) {
        // The name as written: "[ settings ]" is SETTINGS too.
        std::string strName = section.strName;
        std::transform(strName.begin(), strName.end(), strName.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
        return strName.find("SETTINGS") != std::string::npos ? "settings, not a channel"
                                                             : "3MLE extension, not a channel";
    }
    if (section.playedBy.empty()) return "not played";
    std::string strTitle;
    for (const std::string& strChannel : section.playedBy) {
        if (!strTitle.empty()) strTitle += " \xC2\xB7 ";
        strTitle += strChannel;
    }
    return strTitle;
}

namespace {

// " · 32 bars": the length as written, which the text alone gives; the drift
// notes tell what the conversion changes.
std::string LengthTitle(const stSectionTiming& timing, std::int64_t nBeatsPerBar) {
    return " \xC2\xB7 " +
           (timing.written ? LengthWords(*timing.written, nBeatsPerBar) : "length not known");
}

}  // namespace

void RegisterCodeLens(stServer& server) {
    Session& session = server.session;
    server.dispatcher.OnRequest("textDocument/codeLens", [&session](const json& params) {
        const std::string strUri = DocumentUri(params);
        json lenses = json::array();
        const std::optional<stDocument> document = session.Document(strUri);
        // The timing's own text and outline, which read the same.
        const auto pTiming = session.Timing(strUri);
        if (pTiming == nullptr || !document) return lenses;
        const ScoreTiming& timing = *pTiming->pTiming;
        const std::string& strText = *pTiming->pText;
        const TextPositions positions(strText, session.Encoding());
        const std::int64_t nBeatsPerBar = session.Settings().nBeatsPerBar;
        std::size_t nTiming = 0;
        for (std::size_t nSection = 0; nSection < timing.Outline().size(); ++nSection) {
            const ThreeML::stSectionOutline& section = timing.Outline()[nSection];
            std::string strTitle = PlayedByTitle(section);
            if (nTiming < timing.Sections().size() &&
                timing.Sections()[nTiming].nSection == nSection)
                strTitle += LengthTitle(timing.Sections()[nTiming++], nBeatsPerBar);
            lenses.push_back(
                json{{"range", RangeJson(positions, timing.HeaderOffset(nSection),
                                         static_cast<std::size_t>(section.nHeaderLength))},
                     {"command", {{"title", strTitle}, {"command", ""}}}});
        }
        return lenses;
    });
}
