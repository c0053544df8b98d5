// quillbeat/timing: how long each channel section runs, as written and as
// converted, in beats ("N/D"), and the bar and beat at a position. Answered at
// once from a finished check; while the text is being checked, its conversion
// is run away from the reading thread. Also the place in time a hover shows.
#include "lsp/handlers.h"

using nlohmann::json;

namespace {

json LengthJson(const std::optional<Fraction>& length) {
    return length ? json(length->Text()) : json(nullptr);
}

json TimingJson(const std::string& strText, const ScoreTiming& timing,
                const std::optional<stPosition>& position, PositionEncoding encoding,
                std::int64_t nBeatsPerBar) {
    const TextPositions positions(strText, encoding);
    json sections = json::array();
    for (const stSectionTiming& section : timing.Sections()) {
        sections.push_back(
            json{{"name", timing.Outline()[section.nSection].strName},
                 {"line", positions.ToPosition(timing.HeaderOffset(section.nSection)).nLine},
                 {"written", LengthJson(section.written)},
                 {"converted", LengthJson(section.converted)}});
    }
    json result{{"sections", sections}};
    if (position) {
        if (const std::optional<Fraction> at = timing.At(positions.ToOffset(*position))) {
            const stBarBeat place = BarBeatOf(*at, nBeatsPerBar);
            result["at"] = json{{"bar", place.nBar}, {"beat", place.beat.Text()}};
        }
    }
    return result;
}

}  // namespace

std::optional<std::string> TimeAtWords(std::string_view svScore,
                                       const ThreeML::stSectionOutline& section,
                                       std::size_t nOffset, long nLine, std::int64_t nBeatsPerBar) {
    const std::optional<Fraction> at = SectionTimeAt(svScore, section, nOffset, nLine);
    if (!at) return std::nullopt;
    return BarBeatWords(BarBeatOf(*at, nBeatsPerBar));
}

void RegisterTiming(stServer& server) {
    Session& session = server.session;
    server.dispatcher.OnDeferredRequest("quillbeat/timing", [&session](const json& params) {
        std::string strPath;
        const std::string strUri = DocumentUri(params, &strPath);
        std::optional<stPosition> position;
        if (params.contains("position") && !params.at("position").is_null())
            position = PositionOf(params.at("position"));
        const PositionEncoding encoding = session.Encoding();
        const std::int64_t nBeatsPerBar = session.Settings().nBeatsPerBar;
        using Answer = std::variant<json, Dispatcher::Job>;
        if (const std::shared_ptr<const stScoreCheck> pCheck = session.CurrentCheck(strUri))
            return Answer(
                TimingJson(*pCheck->pText, *pCheck->pTiming, position, encoding, nBeatsPerBar));
        const std::optional<stDocument> document = session.Document(strUri);
        if (!document || !document->bScore) return Answer(json(nullptr));
        // Its check is not done: the conversion runs aside, on a copy.
        auto pText = std::make_shared<const std::string>(*document->pText);
        return Answer(
            Dispatcher::Job([&session, pText, strPath, position, encoding, nBeatsPerBar]() {
                const ScoreTiming timing = TimeScore(*pText, session.CheckSettingsFor(strPath));
                return TimingJson(*pText, timing, position, encoding, nBeatsPerBar);
            }));
    });
}
