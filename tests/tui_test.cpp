// Argument parsing: option fields, value options and the error message.
#include "frontend/tui.h"

#include <gtest/gtest.h>

namespace {

// Feeds argument lists to TUI and compares everything it reports with one table row: file names,
// custom MML, error text and flags. A row lists only the flags that are set, and the loop also
// checks that the others are clear. The rows fix the rules of precedence: a later value replaces
// an earlier one, an option takes the next argument even if that looks like an option, and a
// missing value is reported ahead of a missing input name.
struct ParseCase {
    ArgV args;
    std::string strInput, strOutput, strCustomMML, strCustomFile, strError;
    // The flags that end up set: F find tempo, V verbose, C comments removed,
    // I instruments removed, H help, W warnings.
    std::string strFlags;
};

// Options are case-sensitive, so -FT sets nothing. An empty value is no error: after -of the name
// falls back to the input's with .msd added, and after -ac there is simply no custom MML.
TEST(Tui, ParsesOptionsAndFindsTheirErrors) {
    // clang-format off
    const ParseCase cases[] = {
        {{"song.3mle"}, "song.3mle", "song.3mle.msd", "", "", "", ""},
        {{"-of", "out.msd", "song.3mle"}, "song.3mle", "out.msd", "", "", "", ""},
        {{"a.3mle", "b.3mle"}, "b.3mle", "b.3mle.msd", "", "", "", ""},
        {{"-ac", "-v", "song.3mle"}, "song.3mle", "song.3mle.msd", "-v", "", "", ""},
        {{"-FT", "song.3mle"}, "song.3mle", "song.3mle.msd", "", "", "", ""},
        {{"-of", "", "song.3mle"}, "song.3mle", "song.3mle.msd", "", "", "", ""},
        {{"-ac", "", "-acf", "", "s"}, "s", "s.msd", "", "", "", ""},
        {{"-ft", "-v", "-rc", "-ri", "-ft", "-acf", "c.txt", "-ac", "V1", "-ac", "V2", "s"},
         "s", "s.msd", "V2", "c.txt", "", "FVCI"},
        {{"song.3mle", "-h"}, "song.3mle", "song.3mle.msd", "", "", "", "H"},
        {{"-w", "song.3mle"}, "song.3mle", "song.3mle.msd", "", "", "", "W"},
        {{"-W", "-of", "-w", "s"}, "s", "-w", "", "", "", ""},
        {{"-h"}, "", ".msd", "", "", "Invalid input file name parameter.", "H"},
        {{"-v"}, "", ".msd", "", "", "Invalid input file name parameter.", "V"},
        {{"song.3mle", "-of"}, "song.3mle", "song.3mle.msd", "", "",
         "Invalid output file name parameter.", ""},
        {{"-ac"}, "", ".msd", "", "", "Invalid custom MML parameter.", ""},
        {{"-acf"}, "", ".msd", "", "", "Invalid custom MML file name parameter.", ""},
        {{"-of", "-ac"}, "", "-ac", "", "", "Invalid input file name parameter.", ""},
    };
    // clang-format on
    for (const ParseCase& c : cases) {
        // The constructor does all the parsing; the getters below only read its result.
        const TUI ui(c.args);
        std::string strArgs;
        // Brackets keep empty arguments visible in a failure message, as in [-of][][song.3mle].
        for (const std::string& strArg : c.args) strArgs += "[" + strArg + "]";
        SCOPED_TRACE(strArgs);
        EXPECT_EQ(ui.GetInputFileName(), c.strInput);
        EXPECT_EQ(ui.GetOutputFileName(), c.strOutput);
        EXPECT_EQ(ui.GetCustomMML(), c.strCustomMML);
        EXPECT_EQ(ui.HasCustomMML(), !c.strCustomMML.empty());
        EXPECT_EQ(ui.GetCustomMMLFileName(), c.strCustomFile);
        EXPECT_EQ(ui.HasCustomMMLFileName(), !c.strCustomFile.empty());
        EXPECT_EQ(ui.GetLastError(), c.strError);
        EXPECT_EQ(ui.HasInvalidArguments(), !c.strError.empty());
        const auto has = [&c](char chFlag) { return c.strFlags.find(chFlag) != std::string::npos; };
        EXPECT_EQ(ui.GetFindTempo(), has('F'));
        EXPECT_EQ(ui.GetVerbose(), has('V'));
        // The one inverted flag: remarks are kept unless -rc is given.
        EXPECT_EQ(ui.GetRemarks(), !has('C'));
        EXPECT_EQ(ui.GetRemoveInstruments(), has('I'));
        EXPECT_EQ(ui.GetHelp(), has('H'));
        EXPECT_EQ(ui.GetWarnings(), has('W'));
    }
}

}  // namespace
