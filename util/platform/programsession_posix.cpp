// On POSIX the arguments are bytes already, the terminal takes them as they
// are, and no window closes with the program.
#include "util/platform/ownwindowseam.h"
#include "util/platform/programsession.h"

ProgramSession::ProgramSession(int argc, char** argv) {
    for (int nCount = 1; nCount < argc; ++nCount) args.emplace_back(argv[nCount]);
}

ProgramSession::~ProgramSession() = default;

bool ProgramSession::OwnWindow() const {
    return false;
}

void ProgramSession::HoldOwnWindow() const {}

void AssumeConsoleWindowShown(bool /*bAssume*/) {}
