// quillbeat that stops itself between placing a source map and placing its
// MSD file, so that a test can end it in that moment. Built for the tests,
// on POSIX.
#include "frontend/consoleprogram.h"
#include "util/platform/tempfileseam.h"

int main(int argc, char** argv) {
    StopBetweenPlaces(true);
    return RunOnStandardStreams(argc, argv);
}
