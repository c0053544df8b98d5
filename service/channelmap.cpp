/*
 * Links each channel to the section that plays it and lists the sections left unplayed. Sections
 * are referred to by index, so the links hold only while `sections` keeps its order.
 */
#include "service/channelmap.h"

#include <utility>

stChannelMap ChannelMapOf(std::vector<ThreeML::stSectionOutline> sections) {
    stChannelMap map;
    map.sections = std::move(sections);
    for (const ThreeML::stChannelLine& line : ThreeML::ChannelLines()) {
        stChannelMap::stChannel channel;
        channel.strChannel = line.strName;
        for (std::size_t n = 0; n < map.sections.size(); ++n) {
            for (const std::string& strPlayer : map.sections[n].playedBy) {
                // The search goes on after a match: of several sections naming this channel, the
                // last wins.
                if (strPlayer == line.strName) channel.nSection = static_cast<int>(n);
            }
        }
        map.channels.push_back(std::move(channel));
    }
    for (std::size_t n = 0; n < map.sections.size(); ++n) {
        const ThreeML::stSectionOutline& section = map.sections[n];
        if (!section.bReserved && section.playedBy.empty())
            map.unplayed.push_back(static_cast<int>(n));
    }
    return map;
}

stChannelMap ScoreChannelMap(std::string_view svScore) {
    return ChannelMapOf(ThreeML::Outline(svScore));
}
