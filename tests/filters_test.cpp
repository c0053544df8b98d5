// The filter chain, one table per filter and the whole chain, also through a
// real conversion; and the tempo finder.
#include <gtest/gtest.h>

#include "conversion/memorystore.h"
#include "frontend/driver.h"
#include "tests/threeml_access.h"

namespace {

using A = ThreeMLTestAccess;

// A blank that a filter writes is spelled out in szOut, so a row fixes where the blanks fall and
// how many there are. The tempo test reuses the type and compares szOut as it stands.
struct FilterCase {
    const char* szIn;
    const char* szOut;  // "·" stands for one space
};

// Runs one filter in place over each row, with one converter serving the whole table. The filter
// runs alone, before spaces are dropped, so the expected texts keep the input's length: what a
// filter takes out it overwrites with blanks.
void ExpectFilter(A::Filter filter, std::initializer_list<FilterCase> cases) {
    ThreeML conv("in", "out");
    for (const FilterCase& c : cases) {
        std::string strText = c.szIn;
        (conv.*filter)(strText);
        EXPECT_EQ(strText, Spaces(c.szOut)) << "input [" << c.szIn << "]";
    }
}

// An ampersand becomes a blank when a letter or a dot stands before it. After a digit it stays,
// because the quarter-note filter still has to decide whether "C4&C4" joins.
TEST(Filters, Ampersand) {
    ExpectFilter(A::Ampersand(), {{"C&C", "C·C"},
                                  {"R&C", "R·C"},
                                  {"C.&C", "C.·C"},
                                  {"C4&C4", "C4&C4"},
                                  {"&C", "&C"},
                                  {"C+&C", "C+&C"},
                                  {"C&&C", "C·&C"},  // the second follows the new space
                                  {"C&", "C·"}});
}

// Two equal notes with the same one-digit length join into one whose digit is halved, rounding
// down: 9 gives 4 and 3 gives 1, while 1 stays 1. An ampersand that joins nothing becomes a blank.
// In "C4&C4&C4" the first join leaves blanks before the second ampersand, so the last C4 stays
// separate.
TEST(Filters, CombineQuarterNotes) {
    ExpectFilter(A::CombineQuarterNotes(),
                 {{"C4&C4", "C2···"},       {"C8&C8D", "C4···D"},   {"R4&R4", "R2···"},
                  {"C1&C1", "C1···"},       {"C2&C2", "C1···"},     {"C3&C3", "C1···"},
                  {"C5&C5", "C2···"},       {"C6&C6", "C3···"},     {"C7&C7", "C3···"},
                  {"C9&C9", "C4···"},       {"C0&C0", "C0···"},     {"C4&D4", "C4·D4"},
                  {"C4&C8", "C4·C8"},       {"C16&C16", "C16·C16"}, {"C+4&C+4", "C+4·C+4"},
                  {"C4&C4&C4", "C2····C4"}, {"C4&C", "C4·C"},       {"C4&", "C4·"},
                  {"&C4", "·C4"},           {"4&C4", "4·C4"},       {"&&&", "···"}});
}

// The dot goes only after an L with one or two digits. "L128." keeps its dot, and "L4.." loses
// just the first.
TEST(Filters, Dot) {
    ExpectFilter(A::Dot(), {{"L4.", "L4·"},
                            {"L16.", "L16·"},
                            {"O4L8.C", "O4L8·C"},
                            {"L128.", "L128."},
                            {"C4.", "C4."},
                            {"L4..", "L4·."},
                            {"L.", "L."},
                            {"12.", "12."},
                            {"l4.", "l4·"},  // the length letter matches in either case
                            {".", "."}});
}

// A "<" directly followed by another is blanked, so a run shrinks to its last one. Runs of ">" are
// left alone.
TEST(Filters, OctaveLower) {
    ExpectFilter(A::OctaveLower(),
                 {{"<<", "·<"}, {"<<<", "··<"}, {"C<<D", "C·<D"}, {"<C<", "<C<"}, {">>", ">>"}});
}

// A tilde counts only with at least two characters before it. It is blanked with the next
// character, whatever that is, and with a second one if that is a digit: "~555" leaves one 5, and
// "~E" loses the note.
TEST(Filters, Tilde) {
    ExpectFilter(A::Tilde(), {{"CD~5E", "CD··E"},
                              {"CD~55E", "CD···E"},
                              {"CD~555", "CD···5"},
                              {"CD~E", "CD··"},
                              {"CD~", "CD·"},
                              {"AB~~5", "AB···"},
                              {"~5C", "~5C"},
                              {"C~5", "C~5"},
                              {"C~1D~23E", "C~1D···E"}});
}

// Up to three characters after V are read as a number. Above 15, "15" overwrites the first two. A
// digit in third place is blanked even when the number is in range: "V015" reads as 15 and still
// becomes "V01".
TEST(Filters, InvalidVolume) {
    ExpectFilter(A::InvalidVolume(), {{"V15", "V15"},
                                      {"V16", "V15"},
                                      {"V99", "V15"},
                                      {"V127", "V15·"},
                                      {"V100C", "V15·C"},
                                      {"V015", "V01·"},
                                      {"V1234", "V15·4"},
                                      {"V5", "V5"},
                                      {"V8C", "V8C"},
                                      {"V12C", "V12C"},
                                      {"V", "V"},
                                      {"V+20", "V15·"},
                                      {"V-20", "V-2·"},
                                      {"VA12", "VA1·"},
                                      {"v20", "v20"},
                                      {"V\t20", "V15·"}});  // atoi skips the tab
}

// The character after "@" is blanked whatever it is, then up to two more digits. In "@@1" the
// first "@" consumes the second, so the 1 survives.
TEST(Filters, Instruments) {
    ExpectFilter(A::Instruments(), {{"@1C", "··C"},
                                    {"@12C", "···C"},
                                    {"@123C", "····C"},
                                    {"@1234C", "····4C"},
                                    {"C4@12D4", "C4···D4"},
                                    {"@C", "··"},
                                    {"@", "·"},
                                    {"@@1", "··1"}});
}

struct ChainCase {
    const char* szIn;
    const char* szOut;
    const char* szOutWithoutInstruments;
};

// These rows show the filters acting on each other's results, with spaces already dropped. "@1234"
// without instruments leaves "4", since only three digits belong to the instrument.
const ChainCase kChain[] = {
    {"T120 L8 O4 C4&C4 D8&D8 E", "T120L8O4C2D4E", "T120L8O4C2D4E"},
    {"O5 @3 V12 L4. C8&C8 <<G", "O5@3V12L4C4<G", "O5V12L4C4<G"},
    {"C&D", "CD", "CD"},
    {"C4.&C8", "C4.C8", "C4.C8"},
    {"C4&C4&C4", "C2C4", "C2C4"},
    {"<<C>>D", "<C>>D", "<C>>D"},
    {"V20 C", "V15C", "V15C"},
    {"CD~12E", "CDE", "CDE"},
    {"C~12D", "C~12D", "C~12D"},
    {"@12 C4", "@12C4", "C4"},
    {"", "", ""},
    {"    ", "", ""},
    {"C4&C", "C4C", "C4C"},
    {"C16&C16", "C16C16", "C16C16"},
    {"V1234", "V154", "V154"},
    {"@1234", "@1234", "4"},
    {"CDE&", "CDE", "CDE"},
};

TEST(FilterChain, WholeChainTable) {
    ThreeML conv("in", "out");
    for (const ChainCase& c : kChain) {
        for (const bool bRemove : {false, true}) {
            conv.SetRemoveInstruments(bRemove);
            std::string strText = c.szIn;
            A::FilterValue(conv, strText);
            EXPECT_EQ(strText, bRemove ? c.szOutWithoutInstruments : c.szOut)
                << "input [" << c.szIn << "] remove instruments " << bRemove;
            // Each ampersand is either used up by a join or blanked, so none may reach the output.
            EXPECT_EQ(strText.find('&'), std::string::npos);
        }
    }
}

// The content line that a whole conversion writes for a one-section score.
std::string ContentLine(const std::string& strMML, bool bRemoveInstruments) {
    const std::string strScore = "[Channel]\n" + strMML + "\n";
    std::string strMsd;
    MemoryStore files(strScore, &strMsd);
    ConversionRequest where;
    where.pFiles = &files;
    ArgV args = {"-rc", "song.3mle"};
    if (bRemoveInstruments) args.push_back("-ri");
    std::ostringstream console;
    // A non-fatal check, since ASSERT macros need a function returning void.
    EXPECT_EQ(RunProgram(args, console, nullptr, where), EXIT_STATUS_OK);
    // The search for the end starts two characters on, past the line break that opens the match.
    // The content begins after the six characters of "\r\nCH1=".
    const std::string::size_type nStart = strMsd.find("\r\nCH1=");
    const std::string::size_type nEnd = strMsd.find("\r\n", nStart + 2);
    if (nStart == std::string::npos || nEnd == std::string::npos) return "<no content line>";
    return strMsd.substr(nStart + 6, nEnd - nStart - 6);
}

// Sends the same rows through the whole program, so the table also covers how a conversion calls
// the chain.
TEST(FilterChain, WholeChainThroughAConversion) {
    for (const ChainCase& c : kChain) {
        const std::string strEmpty = "@0";  // an empty content is written as @0
        const std::string strOut = *c.szOut ? c.szOut : strEmpty;
        const std::string strOutRi =
            *c.szOutWithoutInstruments ? c.szOutWithoutInstruments : strEmpty;
        EXPECT_EQ(ContentLine(c.szIn, false), strOut) << c.szIn;
        EXPECT_EQ(ContentLine(c.szIn, true), strOutRi) << c.szIn;
    }
    // Input is upper-cased before it reaches the chain.
    EXPECT_EQ(ContentLine("o5 v20 l4. c4&c4", false), "O5V15L4C2");
}

// One character after T is taken even if it is a letter, as in "TC". The second and third extend
// the match only up to the last digit among them, so "T1C5" is taken whole but "T9CDE" gives "T9".
TEST(TempoFinder, TakesTheFirstTAndUpToThreeMore) {
    const FilterCase cases[] = {
        {"T120L8CDE", "T120"}, {"L8T90CDE", "T90"}, {"O4T150C", "T150"}, {"T9CDE", "T9"},
        {"T12", "T12"},        {"T1", "T1"},        {"T1234", "T123"},   {"T1C5", "T1C5"},
        {"TCDE", "TC"},        {"CDET", "T"},
    };
    for (const FilterCase& c : cases) {
        // Each row needs a fresh converter, because a tempo once found blocks later ones.
        ThreeML conv("in", "out");
        A::FindTempo(conv, c.szIn);
        ASSERT_EQ(A::CustomMML(conv).size(), 1u) << c.szIn;
        EXPECT_EQ(A::CustomMML(conv)[0].first->strValue, c.szOut) << c.szIn;
        EXPECT_EQ(A::CustomMML(conv)[0].second->size(), 17u);
        EXPECT_TRUE(A::TempoFound(conv));
        A::FindTempo(conv, "T99");
        EXPECT_EQ(A::CustomMML(conv).size(), 1u) << "one tempo per conversion";
    }
    ThreeML conv("in", "out");
    A::FindTempo(conv, "CDE");
    EXPECT_TRUE(A::CustomMML(conv).empty());
    EXPECT_FALSE(A::TempoFound(conv));
}

}  // namespace
