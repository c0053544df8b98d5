// The time of a score: exact fractions, each rule of counting on a score's
// channel section as written and as converted, the bar and beat at a byte,
// the drift notes, and the corpus songs.
#include "service/scoretiming.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>

#include "converter/careful/tracedtext.h"

namespace {

// Turns an unknown time into a word, so that a table can expect it like any other value and a
// failed comparison prints readable text.
std::string Text(const std::optional<Fraction>& value) {
    return value ? value->Text() : "unknown";
}

TEST(FractionTest, ReducesAndKeepsTheSignOnTheNumerator) {
    struct stCase {
        std::int64_t nNum, nDen;
        const char* szText;
        std::int64_t nFloor;
    } cases[] = {
        {6, 4, "3/2", 1}, {4, -8, "-1/2", -1}, {-7, -7, "1/1", 1},
        {0, 5, "0/1", 0}, {-5, 2, "-5/2", -3}, {12, 3, "4/1", 4},
    };
    for (const stCase& c : cases) {
        // The constructor does the reducing: 6/4 is divided by 2 to 3/2, and 4/-8 becomes -1/2
        // with the sign moved to the top.
        const Fraction value(c.nNum, c.nDen);
        EXPECT_EQ(value.Text(), c.szText) << c.nNum << "/" << c.nDen;
        // Floor goes down and not towards zero: -5/2 gives -3, where the plain division of C++
        // would give -2.
        EXPECT_EQ(value.Floor(), c.nFloor) << c.nNum << "/" << c.nDen;
    }
    EXPECT_EQ((Fraction(1, 3) + Fraction(1, 6)).Text(), "1/2");
    EXPECT_EQ((Fraction(1, 3) - Fraction(1, 2)).Text(), "-1/6");
    EXPECT_EQ((Fraction(2, 3) * Fraction(9, 4)).Text(), "3/2");
    EXPECT_EQ((Fraction(2, 3) / Fraction(4, 9)).Text(), "3/2");
    EXPECT_TRUE(Fraction(1, 3) < Fraction(1, 2));
    // 2/4 is reduced to 1/2, and equal values are not less than each other.
    EXPECT_FALSE(Fraction(1, 2) < Fraction(2, 4));
}

TEST(FractionTest, ThrowsRatherThanWrapsAround) {
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
    EXPECT_THROW(Fraction(1, 0), FractionError);
    // The least 64-bit value has no positive counterpart, so its sign could not be turned; it is
    // refused even over 1.
    EXPECT_THROW(Fraction(kLeast, 1), FractionError);
    EXPECT_THROW(Fraction(kMost) + Fraction(1), FractionError);
    EXPECT_THROW(Fraction(kMost) * Fraction(2), FractionError);
    // Two neighbouring numbers share no factor, so the common denominator is their whole product,
    // far beyond 64 bits.
    EXPECT_THROW(Fraction(1, kMost) + Fraction(1, kMost - 1), FractionError);
    EXPECT_THROW(Fraction(1) / Fraction(0), FractionError);
    // Reduced first, a large product that fits is kept exact.
    EXPECT_EQ((Fraction(kMost, 2) * Fraction(2, kMost)).Text(), "1/1");
    // Equal denominators are not multiplied with each other, which would overflow. The greatest
    // value is odd, so 2 over it cannot be reduced.
    EXPECT_EQ((Fraction(1, kMost) + Fraction(1, kMost)).Text(), "2/" + std::to_string(kMost));
}

// A score and its time, which borrows its text.
struct Timed {
    // Keeps its own copy of the text, so a test may pass a temporary.
    explicit Timed(std::string strText)
        : strScore(std::move(strText)), timing(TimeScore(strScore, stCheckSettings())) {}
    // A copy's timing would still refer to the text of the object it was copied from. Deleting the
    // copy also leaves the type without a move.
    Timed(const Timed&) = delete;
    Timed& operator=(const Timed&) = delete;
    // Has to stay declared above timing: members are made in the order of their declaration, and
    // timing is counted from this text.
    const std::string strScore;
    const ScoreTiming timing;
};

// One channel section of MML (the lines given), and what it counts in beats
// as written and as converted.
TEST(ScoreTimingTest, CountsEveryRuleAsWrittenAndAsConverted) {
    // The sums can be followed by hand. C1 C2 C8 C16 is 4 + 2 + 1/2 + 1/4 = 27/4. D3&D3 is 4/3
    // twice, 8/3 as written, but D1 and so 4 beats once converted. L4. C C is 3/2 twice as
    // written; the conversion drops the dot after L, which leaves 2. A dot on a note after L4.
    // adds a second dot: 1 + 1/2 + 1/4 = 7/4.
    struct stCase {
        const char* szRule;
        const char* szMML;
        const char* szWritten;
        const char* szConverted;
    } cases[] = {
        {"the default length is a beat", "C D E", "3/1", "3/1"},
        {"a length n lasts 4/n beats", "C1 C2 C8 C16", "27/4", "27/4"},
        {"a third of a beat", "C12 C12 C12", "1/1", "1/1"},
        {"a dot adds half", "C4.", "3/2", "3/2"},
        {"each dot half of the last", "C4..", "7/4", "7/4"},
        {"dots without digits dot the default", "L8 C.", "3/4", "3/4"},
        {"sharps and flats", "C+8 D-8 E#8 F+#8", "2/1", "2/1"},
        {"a rest", "R2 R", "3/1", "3/1"},
        {"lower case as the converter reads it", "l8 c d r", "3/2", "3/2"},
        {"L sets the default", "L8 C D L2 E", "3/1", "3/1"},
        {"L without digits sets nothing", "L C", "1/1", "1/1"},
        {"a note by number: its number is no length", "N60 N1 L8 N72", "5/2", "5/2"},
        {"N without a number is no note", "N C", "1/1", "1/1"},
        {"other commands take no time", "T120 V12 O5 @3 > < Q8", "0/1", "0/1"},
        {"a section with no time", "", "0/1", "0/1"},
        {"a tie adds the lengths", "C8&D8 E", "2/1", "2/1"},
        {"a join: D3&D3 is written as D1", "D3&D3", "8/3", "4/1"},
        {"a join of the same time", "C8&C8", "1/1", "1/1"},
        {"a dropped tie keeps the time", "C4&D4", "2/1", "2/1"},
        {"a dot after L is dropped by the conversion", "L4. C C", "3/1", "2/1"},
        {"a dotted default dotted again", "L4. C.", "7/4", "3/2"},
        {"lines joined, a line with a remark left out", "C4 // D4\n/* E4 */ F4\nG4", "2/1", "2/1"},
        {"a length of 0 is not counted", "C C0 D", "unknown", "unknown"},
        {"a length too long", "C99999999999999999999", "unknown", "unknown"},
    };
    for (const stCase& c : cases) {
        // [Settings] is reserved and gets no timing, so the one section counted is [Voice].
        const std::string strScore = std::string("[Settings]\n[Voice]\n") + c.szMML + "\n";
        const Timed timingOf(strScore);
        const ScoreTiming& timing = timingOf.timing;
        ASSERT_EQ(timing.Sections().size(), 1u) << c.szRule;
        const stSectionTiming& section = timing.Sections()[0];
        EXPECT_TRUE(section.bPlayed) << c.szRule;
        // "unknown" stands for a time that could not be counted, unlike 0/1 for a section that has
        // none.
        EXPECT_EQ(Text(section.written), c.szWritten) << c.szRule;
        EXPECT_EQ(Text(section.converted), c.szConverted) << c.szRule;
    }
}

// More kinds of length than the count keeps apart, each note summed exactly.
TEST(ScoreTimingTest, CountsTextsOfManyLengths) {
    std::string strMML;
    Fraction expected;
    // Three equal rounds, so that a third of the text ends exactly between two rests and has a
    // third of the time.
    for (int nRound = 0; nRound < 3; ++nRound) {
        // Eleven lengths from 1 to 1024, each with 0 to 10 dots, make 121 kinds of length in a
        // round.
        for (std::int64_t nNumber = 1; nNumber <= 1024; nNumber *= 2) {
            for (std::size_t nDots = 0; nDots <= 10; ++nDots) {
                strMML += "R" + std::to_string(nNumber) + std::string(nDots, '.');
                // The expected time is summed without the counter: a length n starts at 4/n beats
                // and each dot adds half of the part before it, so R4.. is 1 + 1/2 + 1/4 = 7/4.
                Fraction part(4, nNumber);
                for (std::size_t nDot = 0; nDot <= nDots; ++nDot) {
                    expected += part;
                    part = part * Fraction(1, 2);
                }
            }
        }
    }
    EXPECT_EQ(Text(CountMML(strMML).length), expected.Text());
    // The place at the start of the second round: a third of the whole.
    EXPECT_EQ(Text(CountMML(strMML, strMML.size() / 3).at), (expected / Fraction(3)).Text());
}

TEST(ScoreTimingTest, DotsPastWhatCanBeCountedLeaveTheTimeUnknown) {
    // Seventy dots on C1 would need a denominator of 2 to the power of 68, more than 64 bits hold.
    const Timed timingOf("[A]\nC1" + std::string(70, '.') + " D\n");
    const ScoreTiming& timing = timingOf.timing;
    // The note D could be counted, yet one length that cannot be leaves the time of the whole
    // section unknown.
    EXPECT_FALSE(timing.Sections()[0].written);
}

TEST(ScoreTimingTest, ConvertedIsNoneForASectionThatIsNotPlayed) {
    std::string strScore = "[Settings]\n";
    // Eighteen channel sections for seventeen channels: the last has none to play on.
    for (int n = 1; n <= 18; ++n) strScore += "[P" + std::to_string(n) + "]\nC" + "\n";
    const Timed timingOf(strScore);
    const ScoreTiming& timing = timingOf.timing;
    ASSERT_EQ(timing.Sections().size(), 18u);
    // Index 16 is the seventeenth section, the last that is played; [Settings] takes no index
    // here.
    EXPECT_TRUE(timing.Sections()[16].bPlayed);
    EXPECT_EQ(Text(timing.Sections()[16].converted), "1/1");
    EXPECT_FALSE(timing.Sections()[17].bPlayed);
    // The time as written needs no channel and is counted all the same.
    EXPECT_EQ(Text(timing.Sections()[17].written), "1/1");
    EXPECT_FALSE(timing.Sections()[17].converted);
}

// The time at the byte before which `szMark` stands in the score, the mark
// taken out.
TEST(ScoreTimingTest, GivesTheBarAndBeatAtAByte) {
    // A note counts once it is complete before the mark: in "C8 D|8 E" only C8 does, which is half
    // a beat and so beat 1 1/2. "C1 C2 C|4" has 6 beats behind it: one bar of 4 and two beats, so
    // bar 2, beat 3. A line with // counts for nothing, not even the notes before the remark. At a
    // header the time starts again from 0.
    struct stCase {
        const char* szScore;
        const char* szAt;
    } cases[] = {
        {"[A]\n|C D E F G\n", "bar 1, beat 1"},     {"[A]\nC D E F |G\n", "bar 2, beat 1"},
        {"[A]\nC8 D|8 E\n", "bar 1, beat 1 1/2"},   {"[A]\nC8 D8 V|12 E\n", "bar 1, beat 2"},
        {"[A]\nC1 C2\nC|4 D\n", "bar 2, beat 3"},   {"[A]\nC1 C4 // D1 D1\n|E\n", "bar 1, beat 1"},
        {"[A]\nC1 /* D1 */ |E\n", "bar 2, beat 1"}, {"[A]\nC1 C1 C1\n|\n[B]\nD\n", "bar 4, beat 1"},
        {"[A]\nC1 C1\n[|B]\nD\n", "bar 1, beat 1"}, {"[A]\nC2 C1|\n", "bar 2, beat 3"},
        {"[A]\nL8 C D\nL4. |E\n", "bar 1, beat 2"},
    };
    for (const stCase& c : cases) {
        std::string strScore = c.szScore;
        const std::size_t nMark = strScore.find('|');
        // With the mark gone, its index is that of the byte that followed it.
        strScore.erase(nMark, 1);
        const Timed timingOf(strScore);
        const ScoreTiming& timing = timingOf.timing;
        const std::optional<Fraction> at = timing.At(nMark);
        // At() gives no value where the time is not known, so this has to hold before the value is
        // read.
        ASSERT_TRUE(at) << c.szScore;
        // Four beats to the bar; the count starts from bar 1, beat 1 at time 0.
        EXPECT_EQ(BarBeatWords(BarBeatOf(*at, 4)), c.szAt) << c.szScore;
    }
    // From the header of [A] on, the first C is at byte 4, C0 at 6 and D at 9; the two offsets
    // below are taken from this.
    const std::string strUncounted = "[Settings]\nTitle=x\n[A]\nC C0 D\n";
    const Timed timingOf(strUncounted);
    const ScoreTiming& timing = timingOf.timing;
    EXPECT_FALSE(timing.At(3)) << "in a reserved section";
    // The section is the outline's index 1, since [Settings] has index 0 there. Nothing precedes
    // the first C, so its time is 0 and known.
    EXPECT_TRUE(timing.At(timing.HeaderOffset(1) + 4)) << "the time before the 0 is known";
    EXPECT_FALSE(timing.At(timing.HeaderOffset(1) + 9)) << "after it, not";
}

TEST(ScoreTimingTest, WordsLengthsInBarsAndBeats) {
    // Whole bars are split off first and the rest is told in beats: 130 beats are 32 bars of 4 and
    // 2 beats. A part that is nothing is left out, but a length of 0 still says "0 bars". One beat
    // or less is "beat", more is "beats".
    struct stCase {
        Fraction length;
        std::int64_t nPerBar;
        const char* szWords;
    } cases[] = {
        {Fraction(128), 4, "32 bars"},    {Fraction(130), 4, "32 bars 2 beats"},
        {Fraction(5), 4, "1 bar 1 beat"}, {Fraction(7, 2), 4, "3 1/2 beats"},
        {Fraction(1, 3), 4, "1/3 beat"},  {Fraction(0), 4, "0 bars"},
        {Fraction(9), 3, "3 bars"},
    };
    for (const stCase& c : cases)
        EXPECT_EQ(LengthWords(c.length, c.nPerBar), c.szWords) << c.length.Text();
    // Seven beats at 3 to a bar are two full bars and one beat, which is the second beat of bar 3.
    EXPECT_EQ(BarBeatWords(BarBeatOf(Fraction(7), 3)), "bar 3, beat 2");
}

TEST(ScoreTimingTest, NotesEachPlayedSectionThatDriftsFromTheLongest) {
    // The sections are compared by their converted times. Alto and Tenor both last 15 beats, and
    // the first of them is the one named as the longest.
    const Timed timingOf(
        "[Settings]\n"
        "[Lead]\nC1 C1 D3&D3\n"   // 8 + 8/3 written, 12 converted
        "[Bass]\nC1 C1 C1\n"      // 12
        "[Alto]\nC1 C1 C1 C2.\n"  // 15: the longest
        "[Empty]\nT120\n"         // no time: no note
        "[Tenor]\nC1 C1 C1 C2 R4\n");
    const ScoreTiming& timing = timingOf.timing;  // 15 as well: no note
    const std::vector<stDrift> drifts = timing.Drifts();
    ASSERT_EQ(drifts.size(), 2u);
    // The index counts the timed sections without [Settings]: 0 is Lead and 2 is Alto.
    EXPECT_EQ(drifts[0].nTiming, 0u);
    EXPECT_EQ(drifts[0].nLongest, 2u);
    EXPECT_EQ(drifts[0].difference.Text(), "3/1");
    // Lead is 32/3 beats as written and Alto 15, so they differed before the conversion too.
    EXPECT_FALSE(drifts[0].bMadeByConversion);
    // 12 beats are 3 bars and 15 are 3 bars 3 beats, at 4 beats to a bar.
    EXPECT_EQ(timing.DriftText(drifts[0], 4),
              "[Lead] plays 3 bars: 3 beats shorter than [Alto], which plays 3 bars 3 beats");
    EXPECT_EQ(drifts[1].nTiming, 1u);

    // The two agree as written; the join makes one longer.
    const Timed joinedOf("[A]\nC1 C1 C3 C3\n[B]\nC1 C1 D3&D3\n");
    const ScoreTiming& joined = joinedOf.timing;
    const std::vector<stDrift> made = joined.Drifts();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].nTiming, 0u);
    EXPECT_TRUE(made[0].bMadeByConversion);
    EXPECT_EQ(joined.DriftText(made[0], 4),
              "[A] plays 2 bars 2 2/3 beats: 1 1/3 beats shorter than [B], which plays 3 bars; as "
              "written "
              "the two are the same length: the conversion made the difference");
    // The temporary lives to the end of the whole statement, so the text its timing borrows is
    // still there while Drifts() runs.
    EXPECT_TRUE(Timed("[A]\nC1\n[B]\nD1\n").timing.Drifts().empty());
}

// The quick pass reads the sections and their MML as the outline and the
// careful path do.
TEST(ScoreTimingTest, TheQuickPassReadsAsTheOutlineAndTheCarefulPath) {
    // Texts on which two readers could easily part: CR LF and a lone CR, remarks opened and closed
    // across lines, a header without its bracket, a byte 26, MML before the first header, a
    // reserved section between others, a last line without an end, and an empty score.
    std::vector<std::string> scores = {
        "[Settings]\r\nTitle=x\r\n[A]\r\nc d // e\r\n/* f */ g\r\n a=b c \r\n",
        "  \n[A]\nc\rd\n[Settings]\nx\n[B\n]C[\n e \x1a f\n[C]\ng\n",
        "c\n[A]\nd\n",
        "[A]\n/* c\nd */ e\n*/ f /* g\n[3MLE EXTENSION]\nh\n[Last]",
        "",
    };
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(QUILLBEAT_SOURCE_DIR) / "examples")) {
        if (entry.path().extension() != ".3mle") continue;
        // Binary, so that the line ends of the examples reach both readers unchanged.
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        scores.push_back(text.str());
    }
    for (const std::string& strScore : scores) {
        std::vector<std::pair<std::size_t, std::string>> quick;
        const auto outline = ThreeML::OutlineWithMML(
            strScore, [&quick](std::size_t nSection, std::string_view svMML) {
                // The text comes as a view, so it is copied here to be compared after the pass is
                // over.
                quick.emplace_back(nSection, std::string(svMML));
            });
        const auto expected = ThreeML::Outline(strScore);
        // Has to stop the test on a mismatch, as the loop reads both lists by the same index.
        ASSERT_EQ(outline.size(), expected.size()) << strScore;
        for (std::size_t n = 0; n < outline.size(); ++n) {
            EXPECT_EQ(outline[n].strName, expected[n].strName) << strScore;
            EXPECT_EQ(outline[n].nHeaderLine, expected[n].nHeaderLine) << strScore;
            EXPECT_EQ(outline[n].nLastLine, expected[n].nLastLine) << strScore;
            EXPECT_EQ(outline[n].nHeaderColumn, expected[n].nHeaderColumn) << strScore;
            EXPECT_EQ(outline[n].bReserved, expected[n].bReserved) << strScore;
            EXPECT_EQ(outline[n].playedBy, expected[n].playedBy) << strScore;
        }
        // The careful path gives the texts without section numbers, so they are matched by order;
        // the number from the quick pass serves to look up its section in the outline.
        std::vector<TracedText> careful = ThreeML::ChannelSectionsMML(strScore);
        ASSERT_EQ(quick.size(), careful.size()) << strScore;
        for (std::size_t n = 0; n < quick.size(); ++n) {
            EXPECT_FALSE(outline[quick[n].first].bReserved) << strScore;
            EXPECT_EQ(quick[n].second, careful[n].Text()) << strScore;
        }
    }
}

// The parts of the corpus songs, each song a score of its own with a part to
// a channel section: where -w reports neither a join nor a length dot in a
// section, it plays as long as written.
std::filesystem::path CorpusDir() {
    // The variable takes precedence; only when it is not set does the path next to the source
    // folder serve.
    if (const char* szDir = std::getenv("QUILLBEAT_CORPUS")) return szDir;
    return std::filesystem::path(QUILLBEAT_SOURCE_DIR) / ".." / "shared" / "corpus" / "mml";
}

std::vector<std::pair<std::string, std::string>> CorpusScores() {
    std::vector<std::pair<std::string, std::string>> scores;
    const std::filesystem::path dir = CorpusDir();
    // Songs lie in the folder itself and in "assembled" below it; neither is searched any deeper.
    for (const std::filesystem::path& folder : {dir, dir / "assembled"}) {
        std::error_code error;
        // With the error code a missing folder is passed over instead of throwing, so a machine
        // without the corpus gets an empty list.
        if (!std::filesystem::is_directory(folder, error)) continue;
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".mml") files.push_back(entry.path());
        // A folder is listed in no set order; sorting gives each run the same order of songs.
        std::sort(files.begin(), files.end());
        for (const std::filesystem::path& file : files) {
            std::ifstream in(file, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            std::string strText = text.str();
            // Only for finding "mml@" in any case. It has the length of the original, so the
            // places found hold in strText, from which the parts are cut.
            std::string strLower = strText;
            for (char& ch : strLower) ch = static_cast<char>(std::tolower(ch));
            std::string strScore = "[Settings]\n";
            int nParts = 0;
            for (std::size_t nAt = strLower.find("mml@"); nAt != std::string::npos;
                 nAt = strLower.find("mml@", nAt + 4)) {
                const std::size_t nEnd = strText.find(';', nAt);
                // Without a closing semicolon the length comes out far too large, and substr then
                // takes the text up to its end.
                std::string strParts = strText.substr(nAt + 4, nEnd - nAt - 4);
                // A part may be spread over several lines in the file; without the line ends it
                // becomes one line of its section.
                strParts.erase(std::remove_if(strParts.begin(), strParts.end(),
                                              [](char ch) { return ch == '\r' || ch == '\n'; }),
                               strParts.end());
                std::istringstream parts(strParts);
                std::string strPart;
                // Each part between commas becomes a section: "MML@c,d;" gives [Voice1] with c and
                // [Voice2] with d. An empty part between two commas still gets its section, and
                // the numbers run on over all blocks of a file.
                while (std::getline(parts, strPart, ','))
                    strScore += "[Voice" + std::to_string(++nParts) + "]\n" + strPart + "\n";
            }
            if (nParts > 0) scores.emplace_back(file.filename().string(), strScore);
        }
    }
    return scores;
}

TEST(ScoreTimingTest, CorpusSongsPlayAsLongAsWrittenWhereNothingChangesTheirTime) {
    const auto scores = CorpusScores();
    // A missing corpus skips the test, so that it does not fail where the songs are not at hand.
    if (scores.empty()) GTEST_SKIP() << "no corpus songs in " << CorpusDir().string();
    std::size_t nCompared = 0;
    std::size_t nChanged = 0;
    for (const auto& score : scores) {
        const stCheck check = CheckScore(score.second, score.first, stCheckSettings());
        // The time as converted is taken from the MSD text of the very check whose diagnostics are
        // read below.
        const ScoreTiming timing(score.second, check.strMsd);
        for (const stSectionTiming& section : timing.Sections()) {
            // A part beyond the last channel has no converted time to compare.
            if (!section.bPlayed) continue;
            const ThreeML::stSectionOutline& outline = timing.Outline()[section.nSection];
            bool bTimeChanged = false;
            for (const stPlacedDiagnostic& placed : check.diagnostics) {
                // A diagnostic belongs to the section whose lines, header included, hold its line.
                const bool bIn = placed.record.nLine >= outline.nHeaderLine &&
                                 placed.record.nLine <= outline.nLastLine;
                // The two changes that alter how long a section plays: D3&D3 becomes D1, and L4.
                // becomes L4. A dropped tie keeps the time, so it does not count here.
                if (bIn && (placed.record.kind == DIAGNOSTIC_KIND_JOIN ||
                            placed.record.kind == DIAGNOSTIC_KIND_LENGTH_DOT))
                    bTimeChanged = true;
            }
            // Asked of the changed sections too, and before the values are read: each played part
            // of a song must have a time that can be counted.
            ASSERT_TRUE(section.written) << score.first << " [" << outline.strName << "]";
            ASSERT_TRUE(section.converted) << score.first << " [" << outline.strName << "]";
            if (bTimeChanged) {
                ++nChanged;
                continue;
            }
            ++nCompared;
            // Fractions are exact and kept reduced, so equal times have equal texts and no
            // tolerance is needed.
            EXPECT_EQ(section.written->Text(), section.converted->Text())
                << score.first << " [" << outline.strName << "]";
        }
    }
    // If all parts were left out, the loop would have proved nothing; this makes that a failure.
    EXPECT_GT(nCompared, 0u);
    std::cout << nCompared << " parts compared, " << nChanged
              << " left out for a join or a length dot\n";
}

}  // namespace
