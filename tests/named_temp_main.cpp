// quillbeat as it runs on a file system without temporary files that vanish by
// themselves: every replaced output is written to a named temporary file
// beside it. Built for the tests.
#include <iostream>

#include "frontend/driver.h"
#include "util/platform/programsession.h"
#include "util/platform/tempfileseam.h"

int main(int argc, char** argv) {
    ForceNamedTempFiles(true);
    std::ios::sync_with_stdio(false);
    const ProgramSession session(argc, argv);
    const int nStatus = RunProgram(session.Arguments(), std::cout);
    std::cout.flush();
    return nStatus;
}
