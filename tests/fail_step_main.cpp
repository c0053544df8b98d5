// quillbeat whose commit section fails at one step, as in a full folder: the
// first argument is the step (from 1), with ":EPERM" behind it for a file
// system that gives a file no second name, the second "named" for named
// temporary files or "unnamed", and the rest the program's arguments. Built
// for the tests, on POSIX.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/consoleprogram.h"
#include "util/platform/tempfileseam.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const bool bNoSecondName = std::strstr(argv[1], ":EPERM") != nullptr;
    FailCommitStep(std::atoi(argv[1]), bNoSecondName ? EPERM : ENOSPC);
    ForceNamedTempFiles(std::strcmp(argv[2], "named") == 0);
    std::vector<char*> args{argv[0]};
    for (int nArg = 3; nArg < argc; ++nArg) args.push_back(argv[nArg]);
    args.push_back(nullptr);
    return RunOnStandardStreams(static_cast<int>(args.size()) - 1, args.data());
}
