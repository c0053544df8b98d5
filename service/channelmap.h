// Who plays what: the output channels of the MSD file in the order their
// definition lines are written, each with the channel section that plays it,
// and the channel sections no output channel plays. The faces (server, page)
// show it as a channel map.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "converter/core/threeml.h"

struct stChannelMap {
    struct stChannel {
        /// "FM1" ... "SCC5", as its definition line names it.
        std::string strChannel;
        /// The index in `sections` of the section that plays it; -1 for FMR
        /// and for a channel past the score's channel sections.
        int nSection = -1;
    };
    /// Every section of the score, as its outline reads it.
    std::vector<ThreeML::stSectionOutline> sections;
    /// The 18 output channels.
    std::vector<stChannel> channels;
    /// The indexes in `sections` of the channel sections past the played
    /// ones, in score order.
    std::vector<int> unplayed;
};

/// The channel map of a score's outline.
stChannelMap ChannelMapOf(std::vector<ThreeML::stSectionOutline> sections);

/// The channel map of the score `svScore`.
stChannelMap ScoreChannelMap(std::string_view svScore);
