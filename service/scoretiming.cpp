#include "service/scoretiming.h"

#include <algorithm>
#include <map>

#include "converter/careful/tracedtext.h"

namespace {

[[noreturn]] void TooLarge() {
    throw FractionError("a length too large to count");
}

inline bool IsDigit(char ch) {
    return static_cast<unsigned char>(ch - '0') < 10;
}

// No digits, for ReadNumber.
constexpr std::int64_t kNoNumber = -1;

// The digits from `p` on as a number, `p` moved past them; kNoNumber when
// there are none. Throws FractionError for a number of more than 18 digits.
inline std::int64_t ReadNumber(const char*& p, const char* pEnd) {
    const char* const pFirst = p;
    std::int64_t nValue = 0;
    // 18 digits always fit; more are too many.
    for (; p != pEnd && IsDigit(*p); ++p) {
        if (p - pFirst == 18) TooLarge();
        nValue = nValue * 10 + (*p - '0');
    }
    if (p == pFirst) return kNoNumber;
    return nValue;
}

inline std::size_t ReadDots(const char*& p, const char* pEnd) {
    const char* const pFirst = p;
    while (p != pEnd && *p == '.') ++p;
    return static_cast<std::size_t>(p - pFirst);
}

// What a byte starts: nothing that takes time, a note letter, a rest, a note
// by number or a length command.
enum ByteKind : unsigned char { BYTE_OTHER, BYTE_LETTER, BYTE_REST, BYTE_NUMBER, BYTE_LENGTH };

struct stByteKinds {
    ByteKind kinds[256] = {};
    stByteKinds() {
        for (char ch = 'A'; ch <= 'G'; ++ch) kinds[static_cast<unsigned char>(ch)] = BYTE_LETTER;
        kinds[static_cast<unsigned char>('R')] = BYTE_REST;
        kinds[static_cast<unsigned char>('N')] = BYTE_NUMBER;
        kinds[static_cast<unsigned char>('L')] = BYTE_LENGTH;
    }
};

const stByteKinds kByteKinds;

// A length as written: its number n and its dots. It lasts 4/n beats and
// each dot half of what the last part added: 4/n * (2 - 1/2^dots).
struct stLength {
    std::int64_t nNumber;
    std::size_t nDots;
    bool operator==(const stLength& other) const {
        return nNumber == other.nNumber && nDots == other.nDots;
    }
};

Fraction BeatsOf(const stLength& length) {
    // 2^62 is the most a denominator can hold.
    if (length.nDots > 61) throw FractionError("too many dots to count");
    const std::int64_t nHalves = std::int64_t{1} << length.nDots;
    return Fraction(4) / Fraction(length.nNumber) * Fraction(2 * nHalves - 1, nHalves);
}

// The notes counted by length: a score uses few lengths, so the time is
// summed once for each, not once a note. Past a few dozen lengths the counts
// so far are summed and the tally starts again, so that no count of a text
// of many lengths costs more than a few steps a note.
class LengthTally {
  public:
    void Add(const stLength& length) {
        if (nLast < counts.size() && counts[nLast].first == length) {
            ++counts[nLast].second;
            return;
        }
        for (nLast = 0; nLast < counts.size(); ++nLast) {
            if (counts[nLast].first == length) {
                ++counts[nLast].second;
                return;
            }
        }
        if (length.nNumber == 0) throw FractionError("a length of 0");
        if (counts.size() == kMostLengths) {
            folded = Total();
            counts.clear();
        }
        nLast = counts.size();
        counts.push_back({length, 1});
    }
    Fraction Total() const {
        Fraction total = folded;
        for (const auto& count : counts) {
            if (count.second > static_cast<std::uint64_t>(INT64_MAX))
                throw FractionError("too many notes to count");
            total += BeatsOf(count.first) * Fraction(static_cast<std::int64_t>(count.second));
        }
        return total;
    }

  private:
    static constexpr std::size_t kMostLengths = 32;
    std::vector<std::pair<stLength, std::uint64_t>> counts;
    std::size_t nLast = 0;
    Fraction folded;
};

}  // namespace

stMMLCount CountMML(std::string_view svMML, std::size_t nAt) {
    stMMLCount count;
    stLength defaultLength{4, 0};
    LengthTally tally;
    const char* const pStart = svMML.data();
    const char* const pEnd = pStart + svMML.size();
    const char* const pAt = nAt < svMML.size() ? pStart + nAt : pEnd;
    try {
        for (const char* p = pStart; p != pEnd;) {
            const ByteKind kind = kByteKinds.kinds[static_cast<unsigned char>(*p++)];
            if (kind == BYTE_OTHER) continue;
            if (kind == BYTE_LENGTH) {
                const std::int64_t nDigits = ReadNumber(p, pEnd);
                // A default of 0 is refused when a note takes it.
                if (nDigits != kNoNumber) defaultLength = stLength{nDigits, ReadDots(p, pEnd)};
                continue;
            }
            stLength length = defaultLength;
            if (kind == BYTE_NUMBER) {
                // A note by number: the number is no length.
                if (ReadNumber(p, pEnd) == kNoNumber) continue;
            } else {
                if (kind == BYTE_LETTER) {
                    while (p != pEnd && (*p == '+' || *p == '-' || *p == '#')) ++p;
                }
                const std::int64_t nDigits = ReadNumber(p, pEnd);
                if (nDigits != kNoNumber) length = stLength{nDigits, 0};
                length.nDots += ReadDots(p, pEnd);
            }
            // The byte asked for is in this note or before it.
            if (!count.at && pAt < p) count.at = tally.Total();
            tally.Add(length);
        }
        const Fraction total = tally.Total();
        count.length = total;
        if (!count.at) count.at = total;
    } catch (const FractionError&) {
        // The time from the command that cannot be counted on is not known.
    }
    return count;
}

stBarBeat BarBeatOf(const Fraction& time, std::int64_t nBeatsPerBar) {
    const Fraction perBar(nBeatsPerBar);
    const std::int64_t nBars = (time / perBar).Floor();
    stBarBeat place;
    place.nBar = nBars + 1;
    place.beat = time - perBar * Fraction(nBars) + Fraction(1);
    return place;
}

namespace {

// "3", "1/2", "3 1/2".
std::string MixedNumber(const Fraction& value) {
    const std::int64_t nWhole = value.Floor();
    const Fraction rest = value - Fraction(nWhole);
    if (rest.Numerator() == 0) return std::to_string(nWhole);
    const std::string strRest =
        std::to_string(rest.Numerator()) + "/" + std::to_string(rest.Denominator());
    return nWhole == 0 ? strRest : std::to_string(nWhole) + " " + strRest;
}

}  // namespace

std::string BeatWords(const Fraction& beats) {
    return MixedNumber(beats) + (beats <= Fraction(1) ? " beat" : " beats");
}

std::string LengthWords(const Fraction& length, std::int64_t nBeatsPerBar) {
    const Fraction perBar(nBeatsPerBar);
    const std::int64_t nBars = (length / perBar).Floor();
    const Fraction rest = length - perBar * Fraction(nBars);
    std::string strWords;
    if (nBars > 0 || rest.Numerator() == 0)
        strWords = std::to_string(nBars) + (nBars == 1 ? " bar" : " bars");
    if (rest.Numerator() != 0) {
        if (!strWords.empty()) strWords += ' ';
        strWords += BeatWords(rest);
    }
    return strWords;
}

std::string BarBeatWords(const stBarBeat& place) {
    return "bar " + std::to_string(place.nBar) + ", beat " + MixedNumber(place.beat);
}

namespace {

// The content lines of an MSD file by key ("CH1" to its MML).
std::map<std::string_view, std::string_view> ContentLines(std::string_view svMsd) {
    std::map<std::string_view, std::string_view> contents;
    std::size_t nStart = 0;
    while (nStart < svMsd.size()) {
        std::size_t nEnd = svMsd.find('\n', nStart);
        if (nEnd == std::string_view::npos) nEnd = svMsd.size();
        std::string_view svLine = svMsd.substr(nStart, nEnd - nStart);
        if (!svLine.empty() && svLine.back() == '\r') svLine.remove_suffix(1);
        const std::size_t nEquals = svLine.find('=');
        if (svLine.compare(0, 2, "CH") == 0 && nEquals != std::string_view::npos)
            contents.emplace(svLine.substr(0, nEquals), svLine.substr(nEquals + 1));
        nStart = nEnd + 1;
    }
    return contents;
}

}  // namespace

ScoreTiming::ScoreTiming(std::string_view svScoreText, std::string_view svMsd)
    : ScoreTiming(svScoreText) {
    CountConverted(svMsd);
}

ScoreTiming::ScoreTiming(std::string_view svScoreText) : svScore(svScoreText), lines(svScoreText) {
    outline =
        ThreeML::OutlineWithMML(svScoreText, [&](std::size_t nSection, std::string_view svMML) {
            stSectionTiming timing;
            timing.nSection = nSection;
            timing.written = CountMML(svMML).length;
            sections.push_back(timing);
        });
    for (stSectionTiming& timing : sections)
        timing.bPlayed = !outline[timing.nSection].playedBy.empty();
}

void ScoreTiming::CountConverted(std::string_view svMsd) {
    const auto contents = ContentLines(svMsd);
    for (stSectionTiming& timing : sections) {
        const ThreeML::stSectionOutline& section = outline[timing.nSection];
        timing.converted.reset();
        if (!timing.bPlayed) continue;
        const auto itContent = contents.find(section.strContentKey);
        if (itContent != contents.end()) timing.converted = CountMML(itContent->second).length;
    }
}

std::size_t ScoreTiming::HeaderOffset(std::size_t nSection) const {
    const ThreeML::stSectionOutline& section = outline[nSection];
    return lines.Start(section.nHeaderLine) + static_cast<std::size_t>(section.nHeaderColumn) - 1;
}

std::optional<Fraction> ScoreTiming::At(std::size_t nOffset) const {
    const long nLine = lines.LineOf(nOffset);
    for (const stSectionTiming& timing : sections) {
        const ThreeML::stSectionOutline& section = outline[timing.nSection];
        if (section.nHeaderLine <= nLine && nLine <= section.nLastLine)
            return SectionTimeAt(svScore, section, nOffset, nLine);
    }
    return std::nullopt;
}

std::optional<Fraction> SectionTimeAt(std::string_view svScore,
                                      const ThreeML::stSectionOutline& section, std::size_t nOffset,
                                      long nLine) {
    if (section.bReserved || nLine < section.nHeaderLine || nOffset > svScore.size())
        return std::nullopt;
    // The section's lines up to the offset's, read as a score of one
    // section: its start is found back from the offset, a line at a time.
    std::size_t nStart = nOffset;
    for (long nBack = nLine - section.nHeaderLine; nStart > 0; --nStart) {
        if (svScore[nStart - 1] == '\n' && nBack-- == 0) break;
    }
    const std::size_t nLineEnd = svScore.find('\n', nOffset);
    const std::string_view svSection = svScore.substr(
        nStart, nLineEnd == std::string_view::npos ? svScore.npos : nLineEnd + 1 - nStart);
    std::vector<TracedText> traced = ThreeML::ChannelSectionsMML(svSection);
    if (traced.empty()) return std::nullopt;
    TracedText& text = traced.front();
    const std::string_view svMML = text.Text();
    const LineTable sectionLines(svSection);
    const std::size_t nWanted = nOffset - nStart;
    // The first byte of the MML written at or after the offset. A remark line
    // whose pieces overlap gives bytes out of order: the first such byte is
    // taken.
    std::size_t nPos = 0;
    TracedText::stCursor cursor;
    for (; nPos < svMML.size(); ++nPos) {
        const TracedText::stOrigin origin = text.Origin(nPos, cursor);
        if (sectionLines.Start(origin.nLine) + origin.nColumn - 1 >= nWanted) break;
    }
    return CountMML(svMML, nPos).at;
}

std::vector<stDrift> ScoreTiming::Drifts() const {
    std::vector<stDrift> drifts;
    std::optional<std::size_t> longest;
    for (std::size_t nTiming = 0; nTiming < sections.size(); ++nTiming) {
        const stSectionTiming& timing = sections[nTiming];
        if (!timing.bPlayed || !timing.converted) continue;
        if (!longest || *sections[*longest].converted < *timing.converted) longest = nTiming;
    }
    if (!longest) return drifts;
    const stSectionTiming& top = sections[*longest];
    for (std::size_t nTiming = 0; nTiming < sections.size(); ++nTiming) {
        const stSectionTiming& timing = sections[nTiming];
        // A part that plays no time at all cannot slide against the others.
        if (!timing.bPlayed || !timing.converted || timing.converted->Numerator() == 0 ||
            *timing.converted == *top.converted)
            continue;
        stDrift drift;
        drift.nTiming = nTiming;
        drift.nLongest = *longest;
        drift.difference = *top.converted - *timing.converted;
        drift.bMadeByConversion = timing.written && top.written && *timing.written == *top.written;
        drifts.push_back(drift);
    }
    return drifts;
}

std::string ScoreTiming::DriftText(const stDrift& drift, std::int64_t nBeatsPerBar) const {
    const stSectionTiming& timing = sections[drift.nTiming];
    const stSectionTiming& top = sections[drift.nLongest];
    const ThreeML::stSectionOutline& section = outline[timing.nSection];
    const ThreeML::stSectionOutline& longest = outline[top.nSection];
    std::string strText = "[" + section.strName + "] plays " +
                          LengthWords(*timing.converted, nBeatsPerBar) + ": " +
                          BeatWords(drift.difference) + " shorter than [" + longest.strName +
                          "], which plays " + LengthWords(*top.converted, nBeatsPerBar);
    if (drift.bMadeByConversion)
        strText += "; as written the two are the same length: the conversion made the difference";
    return strText;
}

ScoreTiming TimeScore(std::string_view svScore, const stCheckSettings& settings) {
    const stCheck check = CheckScore(svScore, "score", settings);
    return ScoreTiming(svScore, check.strMsd);
}
