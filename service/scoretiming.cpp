#include "service/scoretiming.h"

#include <algorithm>
#include <map>

#include "converter/careful/tracedtext.h"

namespace {

bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// The digits from `nPos` on as a number, `nPos` moved past them; none when
// there are none. Throws FractionError for a number too large.
std::optional<std::int64_t> ReadNumber(std::string_view svMML, std::size_t& nPos) {
    if (nPos >= svMML.size() || !IsDigit(svMML[nPos])) return std::nullopt;
    std::int64_t nValue = 0;
    for (; nPos < svMML.size() && IsDigit(svMML[nPos]); ++nPos) {
        if (__builtin_mul_overflow(nValue, 10, &nValue) ||
            __builtin_add_overflow(nValue, svMML[nPos] - '0', &nValue))
            throw FractionError("a length too large to count");
    }
    return nValue;
}

// A length: what it lasts, and what its last part (the digits', or its last
// dot's) added, which the next dot halves.
struct stLength {
    Fraction value;
    Fraction lastPart;
};

// The dots from `nPos` on added to `length`, `nPos` moved past them.
void ReadDots(std::string_view svMML, std::size_t& nPos, stLength& length) {
    const Fraction half(1, 2);
    for (; nPos < svMML.size() && svMML[nPos] == '.'; ++nPos) {
        length.lastPart = length.lastPart * half;
        length.value += length.lastPart;
    }
}

stLength LengthOf(std::int64_t nDigits) {
    const Fraction value(4, nDigits);
    return {value, value};
}

}  // namespace

MMLTime::MMLTime(std::string_view svMML) {
    stLength defaultLength = LengthOf(4);
    Fraction time;
    std::size_t nPos = 0;
    try {
        while (nPos < svMML.size()) {
            const char ch = svMML[nPos];
            const std::size_t nStart = nPos++;
            const bool bLetter = ch >= 'A' && ch <= 'G';
            if (ch == 'L') {
                const std::optional<std::int64_t> digits = ReadNumber(svMML, nPos);
                if (!digits) continue;
                stLength length = LengthOf(*digits);
                ReadDots(svMML, nPos, length);
                defaultLength = length;
                nKnownEnd = nPos;
                continue;
            }
            if (!bLetter && ch != 'R' && ch != 'N') continue;
            stLength length = defaultLength;
            if (ch == 'N') {
                // A note by number: the number is no length.
                if (!ReadNumber(svMML, nPos)) continue;
            } else {
                if (bLetter) {
                    while (nPos < svMML.size() &&
                           (svMML[nPos] == '+' || svMML[nPos] == '-' || svMML[nPos] == '#'))
                        ++nPos;
                }
                if (const std::optional<std::int64_t> digits = ReadNumber(svMML, nPos))
                    length = LengthOf(*digits);
                ReadDots(svMML, nPos, length);
            }
            const Fraction end = time + length.value;
            notes.push_back({nStart, nPos, time});
            time = end;
            nKnownEnd = nPos;
        }
        nKnownEnd = svMML.size();
        length = time;
    } catch (const FractionError&) {
        // The time from the command that cannot be counted on is not known.
    }
    knownTime = time;
}

std::optional<Fraction> MMLTime::At(std::size_t nPos) const {
    // The first note starting after the byte, and the one before it.
    const auto itAfter =
        std::upper_bound(notes.begin(), notes.end(), nPos,
                         [](std::size_t nByte, const stNote& note) { return nByte < note.nStart; });
    if (itAfter != notes.begin() && nPos < (itAfter - 1)->nEnd) return (itAfter - 1)->start;
    // Between notes: what stands there takes no time.
    if (itAfter != notes.end()) return itAfter->start;
    if (!length && nPos >= nKnownEnd) return std::nullopt;
    return knownTime;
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

ScoreTiming::ScoreTiming(std::string_view svScore, std::string_view svMsd)
    : lines(svScore), outline(ThreeML::Outline(svScore)) {
    std::vector<TracedText> traced = ThreeML::ChannelSectionsMML(svScore);
    const auto contents = ContentLines(svMsd);
    std::size_t nChannel = 0;
    for (std::size_t nSection = 0; nSection < outline.size(); ++nSection) {
        const ThreeML::stSectionOutline& section = outline[nSection];
        if (section.bReserved || nChannel >= traced.size()) continue;
        TracedText& text = traced[nChannel++];
        const std::string_view svMML = text.Text();
        stSectionTiming timing;
        timing.nSection = nSection;
        timing.bPlayed = !section.playedBy.empty();
        written.emplace_back(svMML);
        timing.written = written.back().Length();
        if (timing.bPlayed) {
            const auto itContent = contents.find(section.strContentKey);
            if (itContent != contents.end()) timing.converted = MMLTime(itContent->second).Length();
        }
        std::vector<std::size_t> byteOffsets(svMML.size());
        TracedText::stCursor cursor;
        for (std::size_t nPos = 0; nPos < svMML.size(); ++nPos) {
            const TracedText::stOrigin origin = text.Origin(nPos, cursor);
            byteOffsets[nPos] = lines.Start(origin.nLine) + origin.nColumn - 1;
        }
        offsets.push_back(std::move(byteOffsets));
        sections.push_back(timing);
    }
}

std::size_t ScoreTiming::HeaderOffset(std::size_t nSection) const {
    const ThreeML::stSectionOutline& section = outline[nSection];
    return lines.Start(section.nHeaderLine) + static_cast<std::size_t>(section.nHeaderColumn) - 1;
}

std::optional<Fraction> ScoreTiming::At(std::size_t nOffset) const {
    const long nLine = lines.LineOf(nOffset);
    for (std::size_t nTiming = 0; nTiming < sections.size(); ++nTiming) {
        const ThreeML::stSectionOutline& section = outline[sections[nTiming].nSection];
        if (nLine < section.nHeaderLine || nLine > section.nLastLine) continue;
        const std::vector<std::size_t>& byteOffsets = offsets[nTiming];
        // The first byte of the MML written at or after the offset. A remark
        // line whose pieces overlap gives bytes out of order: the walk then
        // takes the first such byte.
        std::size_t nPos = 0;
        if (std::is_sorted(byteOffsets.begin(), byteOffsets.end())) {
            nPos = static_cast<std::size_t>(
                std::lower_bound(byteOffsets.begin(), byteOffsets.end(), nOffset) -
                byteOffsets.begin());
        } else {
            while (nPos < byteOffsets.size() && byteOffsets[nPos] < nOffset) ++nPos;
        }
        return written[nTiming].At(nPos);
    }
    return std::nullopt;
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
