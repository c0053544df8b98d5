// textDocument/hover: the messages of the diagnostics at the cursor first,
// then the section under it, its content key and the output channels that
// play it, in words; in a channel section's MML, the bar and beat there.
#include <algorithm>

#include "lsp/handlers.h"
#include "lsp/markdown.h"

using nlohmann::json;

namespace {

// What the score wrote reads as written, never as markup; plain text for a
// client that shows no markdown.
struct stHoverStyle {
    bool bMarkdown = true;

    std::string Quoted(const std::string& strWritten) const {
        return bMarkdown ? EscapeMarkdown(strWritten) : strWritten;
    }
    std::string Code(const std::string& strWritten) const {
        return bMarkdown ? MarkdownCode(strWritten) : strWritten;
    }
    std::string Bold() const { return bMarkdown ? "**" : ""; }
};

// The messages of the diagnostics of `scoreCheck` at byte `nOffset` of the
// score, each a paragraph of its own.
std::string DiagnosticsAt(const stScoreCheck& scoreCheck, std::size_t nOffset,
                          const stHoverStyle& style) {
    std::string strMessages;
    for (const stPlacedDiagnostic& placed : scoreCheck.check.diagnostics) {
        if (placed.bInCustomFile || nOffset < placed.nOffset ||
            nOffset >= placed.nOffset + placed.nLength)
            continue;
        strMessages += style.Quoted(placed.record.Text()) + (style.bMarkdown ? "\n\n" : "\n");
    }
    return strMessages;
}

// "[name]: " and what the section is, in words: its content key and the
// output channels that play it.
std::string SectionWords(const ThreeML::stSectionOutline& section, const stHoverStyle& style) {
    // The brackets are ours: followed by the bold's stars they make no
    // link, and what they hold is escaped, so they need no escape.
    std::string strWords =
        style.Bold() + "[" + style.Quoted(section.strName) + "]" + style.Bold() + ": ";
    if (section.bReserved) {
        strWords += "a reserved section; it holds no channel and none plays it.";
    } else if (section.playedBy.empty()) {
        strWords += "channel section with content key " + style.Code(section.strContentKey) +
                    "; no output channel plays it (only the first 17 channel sections are "
                    "played).";
    } else {
        strWords += "channel section with content key " + style.Code(section.strContentKey) +
                    ", played by ";
        for (std::size_t n = 0; n < section.playedBy.size(); ++n) {
            if (n > 0) strWords += ", ";
            strWords += style.Quoted(section.playedBy[n]);
        }
        strWords += ".";
    }
    return strWords;
}

}  // namespace

void RegisterHover(stServer& server) {
    Session& session = server.session;
    server.dispatcher.OnRequest("textDocument/hover", [&session](const json& params) {
        const std::string strUri = DocumentUri(params);
        const stPosition position = PositionOf(params.at("position"));
        const std::optional<stDocument> document = session.Document(strUri);
        if (!document || !document->bScore) return json(nullptr);
        const std::string& strScore = *document->pText;
        const std::size_t nOffset = TextPositions::OffsetIn(strScore, session.Encoding(), position);
        // The sections up to the position's line read the same in the text up
        // to that line's end: only that much is read, unless the whole outline
        // is at hand.
        const std::size_t nLineEnd = strScore.find('\n', nOffset);
        const std::string_view svUpTo = std::string_view(strScore).substr(
            0, nLineEnd == std::string::npos ? strScore.npos : nLineEnd + 1);
        auto pOutline = session.KeptOutline(strUri, document->nGeneration);
        if (pOutline == nullptr)
            pOutline = std::make_shared<const std::vector<ThreeML::stSectionOutline>>(
                ThreeML::Outline(svUpTo));
        // The score's line, as the converter counts lines.
        const long nLine = LineTable(svUpTo).LineOf(nOffset);
        const auto itSection = std::find_if(
            pOutline->begin(), pOutline->end(), [nLine](const ThreeML::stSectionOutline& section) {
                return section.nHeaderLine <= nLine && nLine <= section.nLastLine;
            });
        if (itSection == pOutline->end()) return json(nullptr);
        const ThreeML::stSectionOutline& section = *itSection;
        const stHoverStyle style{session.MarkdownHover()};
        // What the last check of this very text says about the place comes
        // first; while the text is being checked there is none.
        std::string strHover;
        const std::shared_ptr<const stScoreCheck> pCheck = session.CurrentCheck(strUri);
        if (pCheck != nullptr && pCheck->nGeneration == document->nGeneration)
            strHover += DiagnosticsAt(*pCheck, nOffset, style);
        strHover += SectionWords(section, style);
        if (nLine != section.nHeaderLine) {
            if (const std::optional<std::string> at =
                    TimeAtWords(strScore, section, nOffset, nLine, session.Settings().nBeatsPerBar))
                strHover += "\n\nAt " + *at + ".";
        }
        return json{{"contents",
                     {{"kind", style.bMarkdown ? "markdown" : "plaintext"}, {"value", strHover}}}};
    });
}
