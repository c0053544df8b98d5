// The rule for waiting for a key at the program's end: only a console window
// opened for the program alone, shown, and read and written by it.
#include "util/platform/ownwindow.h"

#include <gtest/gtest.h>

namespace {

struct OwnWindowCase {
    const char* pWhere;
    ConsoleFacts facts;
    bool bWaits;
};

TEST(OwnWindow, WaitsOnlyInAConsoleWindowOfItsOwn) {
    const OwnWindowCase cases[] = {
        {"started by Explorer: a console window for this program alone",
         {1, true, true, true},
         true},
        {"started from Command Prompt, which shares the console", {2, true, true, true}, false},
        {"a batch file run by Explorer: cmd.exe shares the console", {3, true, true, true}, false},
        {"no console at all (a script with pipes, a service)", {0, false, false, false}, false},
        {"a console of its own with no window on the screen", {1, false, true, true}, false},
        {"its own window, standard input redirected: no key to read",
         {1, true, false, true},
         false},
        {"its own window, standard output redirected: no message shown",
         {1, true, true, false},
         false},
    };
    for (const OwnWindowCase& test : cases) {
        EXPECT_EQ(WindowClosesWithProgram(test.facts), test.bWaits) << test.pWhere;
    }
}

}  // namespace
