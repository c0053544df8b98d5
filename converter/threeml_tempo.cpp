// The tempo finder: with find-tempo on, the first tempo command of the channel
// sections becomes custom MML for every channel but FMR.
#include "converter/threeml.h"
#include "util/stringutil.h"

void ThreeML::PreFilters(const std::string& strMML) {
    // Once a tempo is taken the rest of the walk changes nothing.
    if (GetFindTempo() && !bTempoFound) FindTempo(strMML);
}

void ThreeML::FindTempo(std::string strToken) {
    if (bTempoFound) return;
    const std::string::size_type nCharPos = strToken.find('T');
    if (nCharPos == std::string::npos) return;
    std::string::size_type nLen = 2;
    if (IsAsciiDigit(CharAt(strToken, nCharPos + 3, ' '))) {
        nLen = 4;
    } else if (IsAsciiDigit(CharAt(strToken, nCharPos + 2, ' '))) {
        nLen = 3;
    }
    AddCustomMML(strToken.substr(nCharPos, nLen), -1);
    bTempoFound = true;
}
