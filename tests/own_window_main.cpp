// quillbeat with its console window taken as shown on the screen, for the
// tests of the wait for a key under Wine, whose console on a terminal has no
// window. Everything else it sees of its console is real. Built for the tests.
#include <iostream>

#include "frontend/driver.h"
#include "util/platform/ownwindowseam.h"
#include "util/platform/programsession.h"

int main(int argc, char** argv) {
    AssumeConsoleWindowShown(true);
    std::ios::sync_with_stdio(false);
    const ProgramSession session(argc, argv);
    const int nStatus = RunProgram(session.Arguments(), std::cout, nullptr, &std::cerr);
    std::cout.flush();
    session.HoldOwnWindow();
    return nStatus;
}
