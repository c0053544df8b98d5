// Line kinds, the key and value cut out of each line, and the section parser
// that files a score's sections and names its channel sections.
#include <gtest/gtest.h>

#include "tests/failingsource.h"
#include "tests/threeml_access.h"

namespace {

using A = ThreeMLTestAccess;

// One input line with what two steps must make of it: the kind that CheckToken returns, then the
// data type, key and value that ExtractTokenValue cuts out.
struct LineCase {
    std::string strLine;
    TokenType kind;
    TokenDataType type;
    std::string strKey;
    std::string strValue;
};

TEST(LineGrammar, ClassifiesAndExtractsEveryKindOfLine) {
    // The rows settle which rule wins where several could apply. A line with both brackets is a
    // section in either order and even behind "//", while "[A" alone is data. The first "="
    // splits, so "A=B=C" gives "A" and "B=C". A lone tab is data, since just spaces count as
    // blank. A "//" without brackets drops the whole line, notes included.
    const LineCase cases[] = {
        {"[SETTINGS]", TOKEN_TYPE_SECTION, DATA_TYPE_KEY_VALUE, "SETTINGS", "SETTINGS"},
        {"  [ 3MLE EXTENSION ]  X", TOKEN_TYPE_SECTION, DATA_TYPE_KEY_VALUE, "3MLE EXTENSION",
         "3MLE EXTENSION"},
        {"[TRACK 1] // FM", TOKEN_TYPE_SECTION, DATA_TYPE_KEY_VALUE, "TRACK 1", "TRACK 1"},
        {"// SEE [A]", TOKEN_TYPE_SECTION, DATA_TYPE_KEY_VALUE, "A", "A"},
        {"[]", TOKEN_TYPE_SECTION, DATA_TYPE_KEY_VALUE, "", ""},
        {"[ SETTINGS ]", TOKEN_TYPE_SECTION, DATA_TYPE_KEY_VALUE, "SETTINGS", "SETTINGS"},
        // A "]" before the first "[": the name runs from the "[" to the line's end.
        {"] [A", TOKEN_TYPE_SECTION, DATA_TYPE_KEY_VALUE, "A", "A"},
        {"]X[ B ] C", TOKEN_TYPE_SECTION, DATA_TYPE_KEY_VALUE, "B ] C", "B ] C"},
        {"  T120 O4 CDE  ", TOKEN_TYPE_DATA, DATA_TYPE_VALUE, "", "T120 O4 CDE"},
        {"NAME = 1", TOKEN_TYPE_DATA, DATA_TYPE_KEY_VALUE, "NAME", "1"},
        {"A=B=C", TOKEN_TYPE_DATA, DATA_TYPE_KEY_VALUE, "A", "B=C"},
        {"=X", TOKEN_TYPE_DATA, DATA_TYPE_KEY_VALUE, "", "X"},
        {"X=", TOKEN_TYPE_DATA, DATA_TYPE_KEY_VALUE, "X", ""},
        {"[A", TOKEN_TYPE_DATA, DATA_TYPE_VALUE, "", "[A"},
        {"\t", TOKEN_TYPE_DATA, DATA_TYPE_VALUE, "", "\t"},
        {"     ", TOKEN_TYPE_BLANK, DATA_TYPE_UNKNOWN, "", ""},
        {"", TOKEN_TYPE_BLANK, DATA_TYPE_UNKNOWN, "", ""},
        {"CDE // LOUDER", TOKEN_TYPE_ONE_LINE_REMARKS, DATA_TYPE_UNKNOWN, "", ""},
        {"CDE /* LOUDER */ FGA", TOKEN_TYPE_OPEN_MULTI_LINES_REMARKS, DATA_TYPE_VALUE, "",
         "CDE  FGA"},
        {"CDE /* LOUDER", TOKEN_TYPE_OPEN_MULTI_LINES_REMARKS, DATA_TYPE_VALUE, "", "CDE"},
        {"LOUDER */ FGA", TOKEN_TYPE_CLOSE_MULTI_LINES_REMARKS, DATA_TYPE_VALUE, "", "FGA"},
        {"/* LOUDER */", TOKEN_TYPE_OPEN_MULTI_LINES_REMARKS, DATA_TYPE_VALUE, "", ""},
    };
    ThreeML conv("in", "out");
    for (const LineCase& c : cases) {
        SCOPED_TRACE("line [" + c.strLine + "]");
        EXPECT_EQ(A::CheckToken(conv, c.strLine), c.kind);
        stToken token;
        // The expected kind goes in, not the one CheckToken returned, so a wrong classification
        // does not also upset the checks of the extraction.
        A::ExtractTokenValue(conv, c.kind, c.strLine, token);
        EXPECT_EQ(token.type, c.type);
        EXPECT_EQ(token.strKey, c.strKey);
        EXPECT_EQ(token.strValue, c.strValue);
    }
}

// One section as filed: its key, its written name and its MML, that is the
// values of its data lines joined in input order with their spaces deleted.
struct Filed {
    std::string strKey;
    std::string strName;
    std::string strMML;
};

std::vector<Filed> FiledSections(const ThreeML& conv) {
    std::vector<Filed> filed;
    for (const auto& entry : A::CompiledMML(conv)) {
        Filed section{entry.first->strKey, entry.first->strValue, ""};
        EXPECT_EQ(entry.first->type, DATA_TYPE_KEY_VALUE);
        // The tokens come in input order, so the lines "T120O4C8D8E8" and "R4" become one text; a
        // section without data lines keeps the empty string.
        for (const stToken& token : *entry.second) section.strMML += token.strValue;
        filed.push_back(section);
    }
    return filed;
}

// Comparing two vectors of Filed with EXPECT_EQ needs this operator for their elements.
bool operator==(const Filed& a, const Filed& b) {
    return a.strKey == b.strKey && a.strName == b.strName && a.strMML == b.strMML;
}

// GoogleTest finds this function by its argument's type and uses it to show a failed comparison in
// readable form, such as CH2/BASS [].
void PrintTo(const Filed& f, std::ostream* os) {
    *os << f.strKey << "/" << f.strName << " [" << f.strMML << "]";
}

TEST(SectionParser, FilesSectionsAndNumbersChannelsInInputOrder) {
    MemoryConverter mc(
        "// demo score\n[Settings]\nName = x\n\n[3MLE EXTENSION]\n[Lead]\nt120 o4 c8d8e8\n"
        "/* quiet part */ r4\n[Bass]\no2 c2 // root\n[Lead]\ne4");
    ASSERT_TRUE(mc.conv.Open());
    EXPECT_TRUE(A::Compile(mc.conv));
    // The second [Lead] is not merged with the first: it gets its own number, CH3, and the same
    // written name. BASS is empty because its one line, "o2 c2 // root", ends in a remark and is
    // dropped whole.
    const std::vector<Filed> expected = {
        {"SETTINGS", "SETTINGS", "X"},
        {"3MLE EXTENSION", "3MLE EXTENSION", ""},
        {"CH1", "LEAD", "T120O4C8D8E8R4"},
        {"CH2", "BASS", ""},
        {"CH3", "LEAD", "E4"},
    };
    EXPECT_EQ(FiledSections(mc.conv), expected);
    // The map counts channels from 0 while the keys count from 1, so index 2 leads to "CH3".
    const ChannelMap channels = {{0, "CH1"}, {1, "CH2"}, {2, "CH3"}};
    EXPECT_EQ(A::Channels(mc.conv), channels);
    EXPECT_EQ(A::ChannelCount(mc.conv), 3);
    EXPECT_EQ(mc.console.str(), "");
}

TEST(SectionParser, ReservedNamesAreExactAndUseNoChannelNumber) {
    MemoryConverter mc(
        "[A]\n[settings]\n[ SETTINGS ]\n[Settings] // x\n[SETTINGS 2]\n[3MLE  EXTENSION]\n[B]\n"
        "[C]\n[D]\n[E]\n[F]\n[G]\n[H]\n[I]\n[J]\n");
    ASSERT_TRUE(mc.conv.Open());
    ASSERT_TRUE(A::Compile(mc.conv));
    std::vector<std::string> keys;
    for (const Filed& f : FiledSections(mc.conv)) keys.push_back(f.strKey);
    // Upper-casing and trimming come before the comparison, so three spellings are SETTINGS.
    // "SETTINGS 2" and the name with two spaces inside are ordinary channels, CH2 and CH3. The
    // nine sections B to J then take CH4 to CH12, with no number lost to the reserved ones.
    const std::vector<std::string> expected = {"CH1", "SETTINGS", "SETTINGS", "SETTINGS", "CH2",
                                               "CH3", "CH4",      "CH5",      "CH6",      "CH7",
                                               "CH8", "CH9",      "CH10",     "CH11",     "CH12"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(A::ChannelCount(mc.conv), 12);
}

TEST(SectionParser, RemarksAndCrLfLines) {
    // CR LF and LF read alike; a multi-line remark keeps what stands outside
    // it and every line between its markers.
    MemoryConverter mc("[A]\r\nC /* open\r\ninside\r\nclose */ D\r\n\r\n[B]\r\n\x1a[C]\nE\n");
    ASSERT_TRUE(mc.conv.Open());
    ASSERT_TRUE(A::Compile(mc.conv));
    // "C " before the marker, the line "inside" and " D" after the closing marker join to
    // CINSIDED. Byte 26 ends the input, so the [C] behind it is not filed.
    const std::vector<Filed> expected = {{"CH1", "A", "CINSIDED"}, {"CH2", "B", ""}};
    EXPECT_EQ(FiledSections(mc.conv), expected);
}

TEST(SectionParser, InputsWithoutSectionsCompileToNothing) {
    // The last score begins with byte 26, so its section is not reached. Having nothing to compile
    // is a success, not an error.
    for (const std::string strScore : {"", "\n\n", "// only a remark\n   \n", "\x1a[A]\nC\n"}) {
        MemoryConverter mc(strScore);
        ASSERT_TRUE(mc.conv.Open());
        EXPECT_TRUE(A::Compile(mc.conv)) << strScore;
        EXPECT_TRUE(A::CompiledMML(mc.conv).empty());
        EXPECT_TRUE(A::Channels(mc.conv).empty());
        EXPECT_EQ(A::ChannelCount(mc.conv), 0);
    }
}

TEST(SectionParser, DataBeforeTheFirstHeaderIsASyntaxError) {
    const std::string strMessages =
        "Syntax error. Undefined section\n"
        "The input MML file has errors. Unable to generate output MML file\n";
    for (const std::string strScore : {"t120\n[A]\nC", "/* title */\n[A]", "\t\n[A]", "X */"}) {
        MemoryConverter mc(strScore);
        ASSERT_TRUE(mc.conv.Open());
        EXPECT_FALSE(A::Compile(mc.conv)) << strScore;
        EXPECT_EQ(mc.console.str(), strMessages);
        EXPECT_TRUE(A::CompiledMML(mc.conv).empty());
        EXPECT_TRUE(mc.conv.Close());
        EXPECT_EQ(mc.strMsd, "") << "nothing is written after a syntax error";
    }
}

TEST(SectionParser, VerboseEchoesEveryLineUpperCasedUpToTheError) {
    MemoryConverter ok("[lead]\r\nc d e\n");
    ok.conv.SetVerbose(true);
    ASSERT_TRUE(ok.conv.Open());
    ASSERT_TRUE(A::Compile(ok.conv));
    // The echo shows the lines after upper-casing but with their spaces still in place, and
    // without the CR of the input.
    EXPECT_EQ(ok.console.str(), "[LEAD]\nC D E\n\n");

    MemoryConverter bad("// x\nt120\n[a]\n");
    bad.conv.SetVerbose(true);
    ASSERT_TRUE(bad.conv.Open());
    ASSERT_FALSE(A::Compile(bad.conv));
    // The offending line itself is still echoed; "[a]" after it is not, because parsing stops
    // there.
    EXPECT_EQ(bad.console.str(),
              "// X\nT120\nSyntax error. Undefined section\n"
              "The input MML file has errors. Unable to generate output MML file\n");
}

TEST(SectionParser, ReadErrorFailsTheCompileAndWritesNothing) {
    // Also when the error comes after channel sections were already written
    // out: a score of many big sections.
    std::string strLong;
    // Forty sections of 8000 notes make over 320000 bytes and more sections than there are output
    // channels, so output has begun by the time the read fails.
    for (int n = 0; n < 40; ++n) strLong += "[S]\n" + std::string(8000, 'c') + "\n";
    for (const std::string& strFirst : {std::string("[A]\nCDE\n"), strLong}) {
        std::string strMsd = "old";
        std::ostringstream console;
        ThreeML conv("song.3mle", "song.msd", console);
        conv.SetVerbose(false);
        conv.UseStreams(std::make_unique<FailingSource>(strFirst),
                        std::make_unique<MemorySink>(strMsd));
        ASSERT_TRUE(conv.Open());
        EXPECT_FALSE(conv.Run());
        EXPECT_TRUE(conv.Close());
        EXPECT_EQ(console.str(), "MML.Compile() - Error to read MML input file [song.3mle]");
        // Closing after the failed run succeeds, yet the old content stays: output that was not
        // finished does not replace it.
        EXPECT_EQ(strMsd, "old");
    }
}

TEST(ConverterFrame, FreshAndClearedConverterState) {
    ThreeML conv("in", "out");
    EXPECT_TRUE(conv.GetVerbose());
    EXPECT_TRUE(conv.GetRemarks());
    EXPECT_FALSE(conv.GetFindTempo());
    EXPECT_TRUE(conv.Close()) << "closing a converter never opened";
    // This gives the first Clear something to remove; the second shows that clearing an already
    // empty converter changes nothing. The variable count starts at 1, not 0, as variable names
    // start at C1.
    conv.AddCustomMML("V12", -1);
    A::Clear(conv);
    A::Clear(conv);
    EXPECT_TRUE(A::CustomMML(conv).empty());
    EXPECT_EQ(A::VarCount(conv), 1);
    EXPECT_EQ(A::ChannelCount(conv), 0);
    EXPECT_FALSE(A::TempoFound(conv));
}

}  // namespace
