// The tempo finder: with find-tempo on, the first tempo command of the channel
// sections becomes custom MML for every channel but FMR.
#include "converter/threeml.h"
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
    AddCustomMML(std::string(svToken.substr(nCharPos, nLen)), -1);
    bTempoFound = true;
}
