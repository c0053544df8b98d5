// The tempo finder: with find-tempo on, the first tempo command of the channel
// sections becomes custom MML for every channel but FMR.
#include "converter/careful/tracedtext.h"
#include "converter/core/threeml.h"
#include "util/stringutil.h"

void ThreeML::PreFilters(std::string_view svMML) {
    // Once a tempo is taken the rest of the walk changes nothing.
    if (GetFindTempo() && !bTempoFound) FindTempo(svMML);
}

void ThreeML::FindTempo(std::string_view svToken) {
    if (bTempoFound) return;
    const std::string_view::size_type nCharPos = svToken.find('T');
    if (nCharPos == std::string_view::npos) return;
    auto digitAt = [svToken](std::string_view::size_type nPos) {
        return nPos < svToken.size() && IsAsciiDigit(svToken[nPos]);
    };
    std::string_view::size_type nLen = 2;
    if (digitAt(nCharPos + 3)) {
        nLen = 4;
    } else if (digitAt(nCharPos + 2)) {
        nLen = 3;
    }
    const std::string_view svTempo = svToken.substr(nCharPos, nLen);
    if (pTempoTraced != nullptr) {
        // The text of the variable is the tempo command as it stands in the
        // score, which may run over more than one line.
        nextOrigin.source = ORIGIN_SOURCE_SCORE;
        nextOrigin.spans.clear();
        TracedText::stCursor cursor;
        for (std::size_t nPos = nCharPos; nPos < nCharPos + svTempo.size(); ++nPos) {
            const TracedText::stOrigin origin = pTempoTraced->Origin(nPos, cursor);
            if (!nextOrigin.spans.empty() && nextOrigin.spans.back().nLine == origin.nLine &&
                nextOrigin.spans.back().nColumn + nextOrigin.spans.back().nLength ==
                    origin.nColumn) {
                ++nextOrigin.spans.back().nLength;
            } else {
                nextOrigin.spans.push_back(stOriginSpan{origin.nLine, origin.nColumn, 1});
            }
        }
    }
    AddCustomMML(std::string(svTempo), -1);
    bTempoFound = true;
}
