// quillbeat as it runs on a file system without unnamed files: every replaced
// output is written to a named temporary file beside it. Built for the tests.
#include <iostream>

#include "frontend/driver.h"
#include "util/platform/filesink_posix.h"

int main(int argc, char** argv) {
    ForceNamedTempFiles(true);
    std::ios::sync_with_stdio(false);
    ArgV args;
    for (int nCount = 1; nCount < argc; ++nCount) args.emplace_back(argv[nCount]);
    const int nStatus = RunProgram(args, std::cout);
    std::cout.flush();
    return nStatus;
}
