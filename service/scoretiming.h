// The time of a score: how long each channel section runs, in beats (a beat
// is a quarter note), as written and as converted, and the bar and beat at a
// byte of the score. Time is counted on the MML a section gives the
// converter, and on its channel's content line of the MSD file:
// - a note (A to G, with any +, - or # after it) and a rest (R) last the
//   length written after them, or else the default length; a note by number
//   (N and its number) lasts the default length, its number is no length;
// - a length n lasts 4/n beats, each dot after it adds half of what the last
//   part added, and dots without digits dot the default length further;
// - L with its digits and dots sets the default length (L4 at the start);
// - a tie joins two notes whose lengths add: it changes no time; every other
//   command takes none.
// A length of 0, or one too long to count exactly, leaves the rest of its
// section's time unknown.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "converter/core/threeml.h"
#include "service/fraction.h"
#include "service/scorecheck.h"

/// The time of a text of MML (upper-cased, without spaces).
struct stMMLCount {
    /// Its length in beats; none when it cannot be counted.
    std::optional<Fraction> length;
    /// The time from its start at the byte asked for: the start of the note
    /// or rest that byte belongs to, else the time of all before it; none
    /// when it cannot be counted.
    std::optional<Fraction> at;
};

/// Counts `svMML`, and the time at its byte `nAt` (its size or past for the end).
stMMLCount CountMML(std::string_view svMML, std::size_t nAt = std::string_view::npos);

/// A place in time: bar 1, beat 1 is the start.
struct stBarBeat {
    std::int64_t nBar = 1;
    /// From 1, fractions of a beat kept.
    Fraction beat = Fraction(1);
};

/// The bar and beat of `time` beats from the start, with `nBeatsPerBar` (1
/// or more) beats to a bar.
stBarBeat BarBeatOf(const Fraction& time, std::int64_t nBeatsPerBar);
/// A length in words a musician reads: "32 bars", "1 bar 2 beats",
/// "3 1/2 beats", "0 bars".
std::string LengthWords(const Fraction& length, std::int64_t nBeatsPerBar);
/// A number of beats in words: "1 beat", "1/2 beat", "1 1/2 beats".
std::string BeatWords(const Fraction& beats);
/// "bar 12, beat 3", "bar 1, beat 2 1/2".
std::string BarBeatWords(const stBarBeat& place);

struct stSectionTiming {
    /// The index of the section in the score's outline.
    std::size_t nSection = 0;
    /// Played by an output channel.
    bool bPlayed = false;
    /// As the score has it; none when it cannot be counted.
    std::optional<Fraction> written;
    /// As its content line in the MSD file has it; none for a section that
    /// is not played, when no MSD file was written, or when it cannot be counted.
    std::optional<Fraction> converted;
};

/// A played section whose converted length differs from the longest played
/// section's.
struct stDrift {
    /// Indexes in ScoreTiming::Sections().
    std::size_t nTiming = 0;
    std::size_t nLongest = 0;
    /// How much shorter it is, in beats.
    Fraction difference;
    /// The two are the same length as written: the conversion made the difference.
    bool bMadeByConversion = false;
};

class ScoreTiming {
  public:
    /// The time of `svScore` (which must outlive the timing), with `svMsd`
    /// the MSD file its conversion wrote (empty when none was).
    ScoreTiming(std::string_view svScore, std::string_view svMsd);
    /// The time as written only, until `CountConverted`.
    explicit ScoreTiming(std::string_view svScore);
    /// Counts the played sections as converted into `svMsd`, the MSD file
    /// of the score's conversion (empty when none was written).
    void CountConverted(std::string_view svMsd);

    const std::vector<ThreeML::stSectionOutline>& Outline() const { return outline; }
    /// Every channel section, in score order.
    const std::vector<stSectionTiming>& Sections() const { return sections; }
    /// The time as written at byte `nOffset` of the score, in the channel
    /// section it stands in (its header line counts as its start); none in
    /// a reserved section, before the first section, and where the time
    /// is not known.
    std::optional<Fraction> At(std::size_t nOffset) const;
    /// The played sections, of some time as converted, whose converted
    /// length differs from the longest one's (the first of the longest).
    std::vector<stDrift> Drifts() const;
    /// The words of a drift note.
    std::string DriftText(const stDrift& drift, std::int64_t nBeatsPerBar) const;
    /// The byte offset of the "[" of a section's header.
    std::size_t HeaderOffset(std::size_t nSection) const;

  private:
    std::string_view svScore;
    LineTable lines;
    std::vector<ThreeML::stSectionOutline> outline;
    std::vector<stSectionTiming> sections;
};

/// The time as written at byte `nOffset` of `svScore`, which stands in line
/// `nLine` (from 1), in channel section `section` of its outline, which holds
/// that line; only the section's lines up to that line are read.
std::optional<Fraction> SectionTimeAt(std::string_view svScore,
                                      const ThreeML::stSectionOutline& section, std::size_t nOffset,
                                      long nLine);

/// The time of `svScore` converted with `settings` (a conversion with -w is run).
ScoreTiming TimeScore(std::string_view svScore, const stCheckSettings& settings);
