// The custom MML store: one variable C1, C2, ... per distinct MML text, with
// the set of channels that play it at their beginning.
#include "converter/threeml.h"

void ThreeML::AddCustomMML(std::string strCustomMML, int nChannel) {
    ChannelSet* pChannels = nullptr;
    const auto itFound = customMMLIndex.find(strCustomMML);
    if (itFound != customMMLIndex.end()) {
        pChannels = customMML[itFound->second].second.get();
    } else {
        auto pToken = std::make_unique<stToken>();
        pToken->type = DATA_TYPE_KEY_VALUE;
        pToken->strKey = "C" + std::to_string(nVarCount++);
        pToken->strValue = strCustomMML;
        customMMLIndex.emplace(std::move(strCustomMML), customMML.size());
        customMML.emplace_back(std::move(pToken), std::make_unique<ChannelSet>());
        pChannels = customMML.back().second.get();
    }
    if (nChannel == -1) {
        for (int nNumber = 1; nNumber <= 17; ++nNumber)
            pChannels->insert(nNumber);
    } else {
        pChannels->insert(nChannel);
    }
}

void ThreeML::RemovelAllCustomMML() {
    customMML.clear();
    customMMLIndex.clear();
    nVarCount = 1;
}
