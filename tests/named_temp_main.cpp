// quillbeat as it runs on a file system without temporary files that vanish by
// themselves: every replaced output is written to a named temporary file
// beside it. Built for the tests.
#include "frontend/consoleprogram.h"
#include "util/platform/tempfileseam.h"

int main(int argc, char** argv) {
    ForceNamedTempFiles(true);
    return RunOnStandardStreams(argc, argv);
}
