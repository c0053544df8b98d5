// quillbeat with its console window taken as shown on the screen, for the
// tests of the wait for a key under Wine, whose console on a terminal has no
// window. Everything else it sees of its console is real. Built for the tests.
#include "frontend/consoleprogram.h"
#include "util/platform/ownwindowseam.h"

int main(int argc, char** argv) {
    AssumeConsoleWindowShown(true);
    return RunOnStandardStreams(argc, argv);
}
