// Argument parsing: option fields, value options and the error message.
#include "frontend/tui.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase {
    ArgV args;
    std::string strInput, strOutput, strCustomMML, strCustomFile, strError;
    bool bFindTempo, bVerbose, bRemarks, bRemoveInstruments, bHelp;
};

TEST(Tui, ParsesOptionsAndFindsTheirErrors) {
    const ParseCase cases[] = {
        {{"song.3mle"}, "song.3mle", "song.3mle.msd", "", "", "", false, false, true, false, false},
        {{"-of", "out.msd", "song.3mle"},
         "song.3mle",
         "out.msd",
         "",
         "",
         "",
         false,
         false,
         true,
         false,
         false},
        {{"a.3mle", "b.3mle"},
         "b.3mle",
         "b.3mle.msd",
         "",
         "",
         "",
         false,
         false,
         true,
         false,
         false},
        {{"-ac", "-v", "song.3mle"},
         "song.3mle",
         "song.3mle.msd",
         "-v",
         "",
         "",
         false,
         false,
         true,
         false,
         false},
        {{"-FT", "song.3mle"},
         "song.3mle",
         "song.3mle.msd",
         "",
         "",
         "",
         false,
         false,
         true,
         false,
         false},
        {{"-of", "", "song.3mle"},
         "song.3mle",
         "song.3mle.msd",
         "",
         "",
         "",
         false,
         false,
         true,
         false,
         false},
        {{"-ft", "-v", "-rc", "-ri", "-ft", "-acf", "c.txt", "-ac", "V1", "-ac", "V2", "s"},
         "s",
         "s.msd",
         "V2",
         "c.txt",
         "",
         true,
         true,
         false,
         true,
         false},
        {{"song.3mle", "-h"},
         "song.3mle",
         "song.3mle.msd",
         "",
         "",
         "",
         false,
         false,
         true,
         false,
         true},
        {{"-h"},
         "",
         ".msd",
         "",
         "",
         "Invalid input file name parameter.",
         false,
         false,
         true,
         false,
         true},
        {{"-v"},
         "",
         ".msd",
         "",
         "",
         "Invalid input file name parameter.",
         false,
         true,
         true,
         false,
         false},
        {{"song.3mle", "-of"},
         "song.3mle",
         "song.3mle.msd",
         "",
         "",
         "Invalid output file name parameter.",
         false,
         false,
         true,
         false,
         false},
        {{"-ac"},
         "",
         ".msd",
         "",
         "",
         "Invalid custom MML parameter.",
         false,
         false,
         true,
         false,
         false},
        {{"-acf"},
         "",
         ".msd",
         "",
         "",
         "Invalid custom MML file name parameter.",
         false,
         false,
         true,
         false,
         false},
    };
    for (const ParseCase& c : cases) {
        const TUI ui(c.args);
        std::string strArgs;
        for (const std::string& strArg : c.args)
            strArgs += "[" + strArg + "]";
        SCOPED_TRACE(strArgs);
        EXPECT_EQ(ui.GetInputFileName(), c.strInput);
        EXPECT_EQ(ui.GetOutputFileName(), c.strOutput);
        EXPECT_EQ(ui.GetCustomMML(), c.strCustomMML);
        EXPECT_EQ(ui.HasCustomMML(), !c.strCustomMML.empty());
        EXPECT_EQ(ui.GetCustomMMLFileName(), c.strCustomFile);
        EXPECT_EQ(ui.HasCustomMMLFileName(), !c.strCustomFile.empty());
        EXPECT_EQ(ui.GetLastError(), c.strError);
        EXPECT_EQ(ui.HasInvalidArguments(), !c.strError.empty());
        EXPECT_EQ(ui.GetFindTempo(), c.bFindTempo);
        EXPECT_EQ(ui.GetVerbose(), c.bVerbose);
        EXPECT_EQ(ui.GetRemarks(), c.bRemarks);
        EXPECT_EQ(ui.GetRemoveInstruments(), c.bRemoveInstruments);
        EXPECT_EQ(ui.GetHelp(), c.bHelp);
    }
}

}  // namespace
