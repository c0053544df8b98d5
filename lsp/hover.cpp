// textDocument/hover: the messages of the diagnostics at the cursor first,
// then the section under it, its content key and the output channels that
// play it, in words; in a channel section's MML, the bar and beat there.
#include <algorithm>

#include "lsp/handlers.h"
#include "lsp/markdown.h"

using nlohmann::json;

void RegisterHover(stServer& server) {
    Session& session = server.session;
    server.dispatcher.OnRequest("textDocument/hover", [&session](const json& params) {
        const std::string strUri = DocumentUri(params);
        const stPosition position = PositionOf(params.at("position"));
        const std::optional<stDocument> document = session.Document(strUri);
        if (!document || !document->bScore) return json(nullptr);
        const std::string& strText = *document->pText;
        const std::size_t nOffset = TextPositions::OffsetIn(strText, session.Encoding(), position);
        // The sections up to the position's line read the same in the text up
        // to that line's end: only that much is read, unless the whole outline
        // is at hand.
        const std::size_t nLineEnd = strText.find('\n', nOffset);
        const std::string_view svUpTo = std::string_view(strText).substr(
            0, nLineEnd == std::string::npos ? strText.npos : nLineEnd + 1);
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
        // Plain text for a client that shows no markdown.
        const bool bMarkdown = session.MarkdownHover();
        const std::string strBold = bMarkdown ? "**" : "";
        // What the score wrote reads as written, never as markup.
        auto quoted = [bMarkdown](const std::string& strText) {
            return bMarkdown ? EscapeMarkdown(strText) : strText;
        };
        auto code = [bMarkdown](const std::string& strText) {
            return bMarkdown ? MarkdownCode(strText) : strText;
        };
        // What the last check of this very text says about the place comes
        // first; while the text is being checked there is none.
        std::string strText2;
        const std::shared_ptr<const stScoreCheck> pCheck = session.CurrentCheck(strUri);
        if (pCheck != nullptr && pCheck->nGeneration == document->nGeneration) {
            for (const stPlacedDiagnostic& placed : pCheck->check.diagnostics) {
                if (placed.bInCustomFile || nOffset < placed.nOffset ||
                    nOffset >= placed.nOffset + placed.nLength)
                    continue;
                strText2 += quoted(placed.record.Text()) + (bMarkdown ? "\n\n" : "\n");
            }
        }
        // The brackets are ours: followed by the bold's stars they make no
        // link, and what they hold is escaped, so they need no escape.
        strText2 += strBold + "[" + quoted(section.strName) + "]" + strBold + ": ";
        if (section.bReserved) {
            strText2 += "a reserved section; it holds no channel and none plays it.";
        } else if (section.playedBy.empty()) {
            strText2 += "channel section with content key " + code(section.strContentKey) +
                        "; no output channel plays it (only the first 17 channel sections are "
                        "played).";
        } else {
            strText2 +=
                "channel section with content key " + code(section.strContentKey) + ", played by ";
            for (std::size_t n = 0; n < section.playedBy.size(); ++n) {
                if (n > 0) strText2 += ", ";
                strText2 += quoted(section.playedBy[n]);
            }
            strText2 += ".";
        }
        if (nLine != section.nHeaderLine) {
            if (const std::optional<std::string> at =
                    TimeAtWords(strText, section, nOffset, nLine, session.Settings().nBeatsPerBar))
                strText2 += "\n\nAt " + *at + ".";
        }
        return json{
            {"contents", {{"kind", bMarkdown ? "markdown" : "plaintext"}, {"value", strText2}}}};
    });
}
