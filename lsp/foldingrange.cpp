// textDocument/foldingRange: one range per section, from its header line to
// its last line.
#include "lsp/handlers.h"

using nlohmann::json;

// Answers a folding request with line numbers only, one region for each section that spans more
// than one line. Each section's first and last lines go from the outline's numbering to byte
// offsets and from there to the protocol's lines. Without a document or an outline the answer is
// an empty array.
void RegisterFoldingRange(stServer& server) {
    Session& session = server.session;
    server.dispatcher.OnRequest("textDocument/foldingRange", [&session](const json& params) {
        const std::string strUri = DocumentUri(params);
        json ranges = json::array();
        const std::optional<stDocument> document = session.Document(strUri);
        const auto pOutline = session.Outline(strUri);
        if (pOutline == nullptr || !document) return ranges;
        const std::string& strText = *document->pText;
        const LineTable lines(strText);
        const TextPositions positions(strText, session.Encoding());
        for (const ThreeML::stSectionOutline& section : *pOutline) {
            // The protocol's lines, which a lone CR ends too.
            const std::size_t nStart = positions.ToPosition(lines.Start(section.nHeaderLine)).nLine;
            const std::string_view svLast = lines.Line(section.nLastLine);
            const std::size_t nEnd =
                positions
                    .ToPosition(static_cast<std::size_t>(svLast.data() - strText.data()) +
                                svLast.size())
                    .nLine;
            // A section that starts and ends on the same line has nothing to fold.
            if (nEnd > nStart)
                ranges.push_back(
                    json{{"startLine", nStart}, {"endLine", nEnd}, {"kind", "region"}});
        }
        return ranges;
    });
}
