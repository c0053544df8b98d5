// Test access to the converter's stages and tables, and a converter that
// reads and writes memory.
#pragma once

#include <cstddef>
#include <memory>
#include <sstream>
#include <string>

#include "converter/core/threeml.h"

struct ThreeMLTestAccess {
    using Filter = void (ThreeML::*)(std::string&);

    static TokenType CheckToken(ThreeML& conv, const std::string& strLine) {
        return conv.CheckToken(strLine);
    }
    static void ExtractTokenValue(ThreeML& conv, TokenType type, const std::string& strLine,
                                  stToken& token) {
        conv.ExtractTokenValue(type, strLine, token);
    }
    static bool Compile(ThreeML& conv) { return conv.Compile(); }
    static void FilterValue(ThreeML& conv, std::string& strText) { conv.FilterValue(strText); }
    /// What the plain compile stage does to a channel section's MML, which
    /// holds no spaces, before writing it.
    static void FilterSection(ThreeML& conv, std::string& strText) { conv.FilterSection(strText); }
    static void FindTempo(ThreeML& conv, const std::string& strText) { conv.FindTempo(strText); }
    static void Clear(ThreeML& conv) { conv.Clear(); }
    /// The plain path files this many bytes of channel sections on its own
    /// thread, then hands them to workers in batches of as many.
    static void SetPlainBatchBytes(ThreeML& conv, std::size_t nBytes) {
        conv.nPlainBatchBytes = nBytes;
    }

    static const TokenVectorMap& CompiledMML(const ThreeML& conv) { return conv.compiledMML; }
    static const ChannelMap& Channels(const ThreeML& conv) { return conv.channels; }
    static const CustomMMLMap& CustomMML(const ThreeML& conv) { return conv.customMML; }
    static int ChannelCount(const ThreeML& conv) { return conv.nChannelId; }
    static int VarCount(const ThreeML& conv) { return conv.nVarCount; }
    static bool TempoFound(const ThreeML& conv) { return conv.bTempoFound; }

    static Filter Ampersand() { return &ThreeML::AmpersandFilter; }
    static Filter CombineQuarterNotes() { return &ThreeML::CombineQuarterNotesFilter; }
    static Filter Dot() { return &ThreeML::DotFilter; }
    static Filter OctaveLower() { return &ThreeML::OctaveLowerFilter; }
    static Filter Tilde() { return &ThreeML::TildeFilter; }
    static Filter InvalidVolume() { return &ThreeML::InvalidVolumeFilter; }
    static Filter Instruments() { return &ThreeML::InstrumentsFilter; }
};

/// A converter over an in-memory score whose MSD output goes to `strMsd` and
/// whose messages go to `console`.
struct MemoryConverter {
    explicit MemoryConverter(const std::string& strScoreText)
        : strScore(strScoreText), conv("score.3mle", "score.3mle.msd", console) {
        conv.UseStreams(std::make_unique<MemorySource>(this->strScore),
                        std::make_unique<MemorySink>(strMsd));
        // The front end always sets the flags; quiet is its default.
        conv.SetVerbose(false);
        conv.SetRemoveInstruments(false);
    }
    std::string strScore;
    std::string strMsd;
    std::ostringstream console;
    ThreeML conv;
};

/// Replaces every "·" (the sign for one space in the filter tables) by a space.
inline std::string Spaces(std::string strText) {
    const std::string strDot = "\xC2\xB7";
    for (std::string::size_type nPos = strText.find(strDot); nPos != std::string::npos;
         nPos = strText.find(strDot, nPos)) {
        strText.replace(nPos, strDot.size(), " ");
    }
    return strText;
}
