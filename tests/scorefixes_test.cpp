// Quick fixes proven on the score itself, the fix-all edit, placed
// diagnostics and the outline of a score's sections.
#include "service/scorefixes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "converter/core/threeml.h"
#include "custommml/custommmlfile.h"

namespace {

// Reads the bytes as they are, since line ends count in the offsets and the MSD file is compared
// byte for byte. A file that cannot be opened gives an empty text and no error.
std::string ReadFile(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Callers hand the name set here on to CheckScore through input.strScoreName, so that the check
// and the proof speak of the same score.
stFixInput Input(const std::string& strScore, stCheckSettings settings = {}) {
    return stFixInput{strScore, "song.3mle", std::move(settings)};
}

// The score with the proven fix of its first diagnostic of `kind` made, or
// "no fix".
std::string FixedFirst(const std::string& strScore, DiagnosticKind kind,
                       const stCheckSettings& settings) {
    const stFixInput input = Input(strScore, settings);
    // The index given to ProvenFix counts this check's diagnostics, so the check has to come from
    // the same score, name and settings as the input.
    const stCheck check = CheckScore(strScore, input.strScoreName, settings);
    for (std::size_t nIndex = 0; nIndex < check.diagnostics.size(); ++nIndex) {
        if (check.diagnostics[nIndex].record.kind != kind) continue;
        const std::optional<stFix> fix = ProvenFix(input, check, nIndex);
        // Kept apart from "no diagnostic": a case that expects "no fix" thereby also shows that
        // the diagnostic was raised.
        if (!fix) return "no fix";
        return ApplyEdits(strScore, {fix->edit});
    }
    return "no diagnostic";
}

TEST(ScoreFixes, EachKindWritesTheScoreAsPlayed) {
    // The instrument cases need this option: without it the chain leaves @ commands alone and
    // tells no change for them.
    stCheckSettings ri;
    ri.options.bRemoveInstruments = true;
    struct FixCase {
        DiagnosticKind kind;
        stCheckSettings settings;
        std::string strScore;
        std::string strFixed;
    };
    // A fix touches no more than the text its diagnostic is about: "d @c e" keeps both blanks
    // around the removed @c, and l4. stays in lower case. The remark case puts // in front of the
    // whole line, because the converter already leaves out the cde before the remark.
    const std::vector<FixCase> cases = {
        {DIAGNOSTIC_KIND_TIE, {}, "[A]\nc&d e\n", "[A]\ncd e\n"},
        {DIAGNOSTIC_KIND_JOIN, {}, "[A]\nd3&d3 e\n", "[A]\nd1 e\n"},
        {DIAGNOSTIC_KIND_JOIN, {}, "[A]\nC9&C9\n", "[A]\nC4\n"},
        {DIAGNOSTIC_KIND_LENGTH_DOT, {}, "[A]\nl4. c\n", "[A]\nl4 c\n"},
        {DIAGNOSTIC_KIND_OCTAVE, {}, "[A]\nc <<<d\n", "[A]\nc <d\n"},
        {DIAGNOSTIC_KIND_TILDE, {}, "[A]\ncd~5e\n", "[A]\ncde\n"},
        {DIAGNOSTIC_KIND_VOLUME, {}, "[A]\nv20 c\n", "[A]\nv15 c\n"},
        {DIAGNOSTIC_KIND_VOLUME, {}, "[A]\nv015 c\n", "[A]\nv01 c\n"},
        {DIAGNOSTIC_KIND_VOLUME, {}, "[A]\nV127 c\n", "[A]\nV15 c\n"},
        {DIAGNOSTIC_KIND_INSTRUMENT, ri, "[A]\n@1234 c\n", "[A]\n4 c\n"},
        {DIAGNOSTIC_KIND_INSTRUMENT, ri, "[A]\nd @c e\n", "[A]\nd  e\n"},
        {DIAGNOSTIC_KIND_REMARK, {}, "[A]\ncde // x\nf\n", "[A]\n// cde // x\nf\n"},
        {DIAGNOSTIC_KIND_SECTION, {}, "[A]\nc\n// [B]\nd\n", "[A]\nc\n[B]\nd\n"},
        {DIAGNOSTIC_KIND_BLOCK_REMARK, {}, "[A]\nc\n/* x\nd\n", "[A]\nc\n// x\nd\n"},
        // Written as // the line drops the MML in front of it: not the same.
        {DIAGNOSTIC_KIND_BLOCK_REMARK, {}, "[A]\nC/*/D\n", "no fix"},
        // Spread over two lines the volume is not rewritten.
        {DIAGNOSTIC_KIND_VOLUME, {}, "[A]\nc V2\n0\n", "no fix"},
        {DIAGNOSTIC_KIND_TEMPO,
         [] {
             // The tempo diagnostic is only asked for with this option, and it has no place in the
             // score that an edit could rewrite.
             stCheckSettings s;
             s.options.bFindTempo = true;
             return s;
         }(),
         "[A]\nc\n", "no fix"},
    };
    for (const FixCase& c : cases) {
        EXPECT_EQ(FixedFirst(c.strScore, c.kind, c.settings), c.strFixed)
            << DiagnosticKindName(c.kind) << " in " << c.strScore;
    }
}

TEST(ScoreFixes, TheProofRefusesAnEditThatChangesTheMusicOrTheOtherDiagnostics) {
    // The edits below count bytes in this text: c stands at 4, the tie at 5, d at 6 and v20 at 8
    // to 10.
    const std::string strScore = "[A]\nc&d v20 e\n";
    const stFixInput input = Input(strScore);
    const stCheck check = CheckScore(strScore, input.strScoreName, input.settings);
    ASSERT_EQ(check.diagnostics.size(), 2u);
    // The candidate is fetched on its own so that the copies below can keep what it claims to fix
    // and carry another edit to the proof.
    std::optional<stFix> fix = CandidateFix(input, check, 0);
    ASSERT_TRUE(fix);
    EXPECT_TRUE(ProveFixes(input, check, {*fix}));
    // A note changed with it: another MSD file.
    stFix changesNote = *fix;
    // Replaces the three bytes c&d by a single e: the tie is gone, but so are two notes.
    changesNote.edit = stEdit{4, 3, "e"};
    EXPECT_FALSE(ProveFixes(input, check, {changesNote}));
    // The tie removed but a new tie written elsewhere.
    stFix newTie = *fix;
    // Puts e& where the tie was, giving ce&d: one tie diagnostic is traded for another.
    newTie.edit = stEdit{5, 1, "e&"};
    EXPECT_FALSE(ProveFixes(input, check, {newTie}));
    // The edit leaves the diagnostic it claims to fix.
    stFix keeps = *fix;
    // Length 0 inserts without removing: the blank lands inside v20, before its 0, and the tie at
    // 5 is still there.
    keeps.edit = stEdit{10, 0, " "};
    EXPECT_FALSE(ProveFixes(input, check, {keeps}));
}

TEST(ScoreFixes, PlacesAreByteOffsetsOfTheirText) {
    stCheckSettings settings;
    settings.options.bFindTempo = true;
    settings.options.strCustomMMLFileName = "my.custom";
    // FM1=V1 takes six bytes and its CR LF two, so the line XX=1 starts at offset 8, the place
    // expected below.
    settings.strCustomMMLText = "FM1=V1\r\nXX=1\n";
    // A CR LF line end, a CR inside a line, and nothing after a byte 26.
    const std::string strScore = "[A]\r\nc\rV20 c&\nC // x\r\n\x1a[B]\n";
    const stCheck check = CheckScore(strScore, "song.3mle", settings);
    std::vector<std::string> places;
    for (const stPlacedDiagnostic& placed : check.diagnostics) {
        // A diagnostic of the custom file counts its offset in that file's text and not in the
        // score; the prefix keeps the two apart.
        places.push_back(std::string(placed.bInCustomFile ? "custom " : "") +
                         DiagnosticKindName(placed.record.kind) + " " +
                         std::to_string(placed.nOffset) + "+" + std::to_string(placed.nLength));
    }
    // The CR inside the line counts as one byte, so V20 starts at 7. The remark covers the six
    // bytes of "C // x" from 14 on and leaves out the CR LF. The tempo diagnostic has no place and
    // is given as 0+0.
    EXPECT_EQ(places, (std::vector<std::string>{"custom custom 8+4", "volume 7+3", "tie 12+1",
                                                "remark 14+6", "tempo 0+0"}));
}

TEST(ScoreFixes, ARecordKeepsItsTextOnceForAllThatSayIt) {
    // Three volumes, two of them V20: on one line, across two sections, so
    // that parts of the run report them.
    const std::string strScore = "[A]\nV20 c V20 c V30\n[B]\nV20\n";
    const stCheck check = CheckScore(strScore, "song.3mle", stCheckSettings());
    // One diagnostic for each volume above 15; the reads by index below need all four.
    ASSERT_EQ(check.diagnostics.size(), 4u);
    const std::vector<std::string> texts = {
        check.diagnostics[0].record.Text(), check.diagnostics[1].record.Text(),
        check.diagnostics[2].record.Text(), check.diagnostics[3].record.Text()};
    EXPECT_EQ(texts, (std::vector<std::string>{"V20 is above 15 and is written as V15",
                                               "V20 is above 15 and is written as V15",
                                               "V30 is above 15 and is written as V15",
                                               "V20 is above 15 and is written as V15"}));
    // This compares where the texts are kept, not their characters: the two V20 of the first line
    // share one text. For the V20 in [B] only the words are checked.
    EXPECT_EQ(check.diagnostics[0].record.pText, check.diagnostics[1].record.pText);
    EXPECT_NE(check.diagnostics[0].record.pText, check.diagnostics[2].record.pText);
}

TEST(ScoreFixes, FixAllOnTheExampleKeepsTheMsdFile) {
    const std::string strDir = QUILLBEAT_SOURCE_DIR "/examples/";
    const std::string strScore = ReadFile(strDir + "warnings.3mle");
    stCheckSettings settings;
    settings.options.bFindTempo = true;
    settings.options.bRemoveInstruments = true;
    settings.options.strCustomMMLFileName = "warnings.custom";
    settings.strCustomMMLText = ReadFile(strDir + "warnings.custom");
    const stFixInput input = Input(strScore, settings);
    const stCheck check = CheckScore(strScore, input.strScoreName, settings);
    ASSERT_EQ(check.nStatus, 0);
    // Ties the check to the stored MSD file first, so that the comparison after the fixes has a
    // fixed measure.
    EXPECT_EQ(check.strMsd, ReadFile(strDir + "warnings.msd"));
    const std::vector<stFix> fixes = FixAll(input, check);
    std::vector<stEdit> edits;
    for (const stFix& fix : fixes) edits.push_back(fix.edit);
    // The edits are made in one go because their offsets all count the score before any fix; made
    // one by one, an edit that changes the length would shift the places of those behind it.
    const std::string strFixed = ApplyEdits(strScore, edits);
    const stCheck after = CheckScore(strFixed, input.strScoreName, settings);
    EXPECT_EQ(after.nStatus, 0);
    EXPECT_EQ(after.strMsd, check.strMsd);
    std::map<std::string, int> left;
    for (const stPlacedDiagnostic& placed : after.diagnostics)
        ++left[DiagnosticKindName(placed.record.kind)];
    // What no edit of the score can write as it is played.
    EXPECT_EQ(left, (std::map<std::string, int>{{"custom", 2}, {"unplayed", 1}, {"tempo", 1}}));
    // The four left over are the two custom, the one unplayed and the one tempo diagnostic; each
    // of the others has to have a fix of its own.
    EXPECT_EQ(fixes.size(), check.diagnostics.size() - 4);
}

TEST(ScoreOutline, SectionsKeysAndChannels) {
    std::string strScore = "// a note\n[Settings]\nTitle=x\n[ Melody ]\nc\n\n  [3mle extension]\n";
    // Together with Melody these make eighteen channel sections, one more than there are channel
    // keys. Section Pn stands at index n + 1 of the outline, after Settings, Melody and the
    // extension section.
    for (int n = 2; n <= 18; ++n) strScore += "[P" + std::to_string(n) + "]\nr\n";
    strScore += "[Last\x1a[Hidden]\n";  // not a header, and nothing after the 26
    const std::vector<ThreeML::stSectionOutline> outline = ThreeML::Outline(strScore);
    ASSERT_EQ(outline.size(), 20u);
    EXPECT_EQ(outline[0].strName, "Settings");
    EXPECT_TRUE(outline[0].bReserved);
    EXPECT_EQ(outline[0].nHeaderLine, 2);
    EXPECT_EQ(outline[0].nLastLine, 3);
    EXPECT_TRUE(outline[0].strContentKey.empty());
    EXPECT_EQ(outline[1].strName, "Melody");
    EXPECT_EQ(outline[1].nHeaderColumn, 1);
    // The length covers the brackets and the blanks inside them, which the name leaves out.
    EXPECT_EQ(outline[1].nHeaderLength, 10);
    EXPECT_EQ(outline[1].nLastLine, 6);
    EXPECT_EQ(outline[1].strContentKey, "CH1");
    EXPECT_EQ(outline[1].playedBy, std::vector<std::string>{"FM1"});
    // Written in lower case here, the name is still taken as reserved and uses up no channel: the
    // next section, P2, is CH2.
    EXPECT_TRUE(outline[2].bReserved);
    EXPECT_EQ(outline[2].nHeaderColumn, 3);
    // The seventh channel section plays on FM7, the line after FMR; then
    // PSG and SCC; the eighteenth on none.
    EXPECT_EQ(outline[8].strContentKey, "CH7");
    EXPECT_EQ(outline[8].playedBy, std::vector<std::string>{"FM7"});
    EXPECT_EQ(outline[11].playedBy, std::vector<std::string>{"PSG1"});
    EXPECT_EQ(outline[18].playedBy, std::vector<std::string>{"SCC5"});
    EXPECT_EQ(outline[19].strContentKey, "CH18");
    EXPECT_TRUE(outline[19].playedBy.empty());
    EXPECT_EQ(outline[19].nLastLine, 42);
    EXPECT_EQ(ThreeML::Outline("[A]\n\x1a[B]\n").size(), 1u);
    // MML before the first header leaves the outline empty, although a header follows; the remark
    // line in the score above did no such harm.
    EXPECT_EQ(ThreeML::Outline("c\n[A]\n").size(), 0u);
    EXPECT_EQ(CustomMMLFile::ChannelKeys().size(), 17u);
    EXPECT_EQ(CustomMMLFile::ChannelKeys()[9], "PSG1");
}

}  // namespace
