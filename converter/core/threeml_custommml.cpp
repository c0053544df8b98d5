// The custom MML store: one variable C1, C2, ... per distinct MML text, with
// the set of channels that play it at their beginning.
#include "converter/core/threeml.h"

void ThreeML::AddCustomMML(std::string strCustomMML, int nChannel) {
    // The first variable holding exactly this text, found through the index
    // instead of a walk over every variable; texts are unique, so the first
    // match is the only one.
    std::size_t nFound =
        customMMLIndex.Find(strCustomMML, [this](std::size_t nPosition) -> const std::string& {
            return customMML[nPosition].first->strValue;
        });
    if (nFound == StringIndex::npos) {
        auto pToken = std::make_unique<stToken>();
        pToken->type = DATA_TYPE_KEY_VALUE;
        pToken->strKey = "C" + std::to_string(nVarCount++);
        pToken->strValue = std::move(strCustomMML);
        nFound = customMML.size();
        customMMLIndex.Insert(pToken->strValue, nFound);
        customMML.emplace_back(std::move(pToken), std::make_unique<ChannelSet>());
        if (pOriginSink != nullptr) {
            customOrigins.resize(nFound);
            customOrigins.push_back(std::move(nextOrigin));
        }
    }
    nextOrigin.spans.clear();
    ChannelSet& channelSet = *customMML[nFound].second;
    if (nChannel == -1) {
        for (int nNumber = 1; nNumber <= 17; ++nNumber) channelSet.insert(nNumber);
    } else {
        channelSet.insert(nChannel);
    }
}

void ThreeML::AddCustomMMLAt(std::string strCustomMML, int nChannel, OriginSource source,
                             long nLine, std::size_t nColumn) {
    if (pOriginSink != nullptr) {
        nextOrigin.source = source;
        nextOrigin.spans.assign(1, stOriginSpan{nLine, nColumn, strCustomMML.size()});
    }
    AddCustomMML(std::move(strCustomMML), nChannel);
}

void ThreeML::RemovelAllCustomMML() {
    customMML.clear();
    customOrigins.clear();
    customMMLIndex.Clear();
    nVarCount = 1;
}
