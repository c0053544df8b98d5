// On POSIX the arguments are bytes already, the terminal takes them as they
// are, no window closes with the program, and a file size limit fails a
// write rather than ending the program.
#include <signal.h>

#include "util/platform/ownwindowseam.h"
#include "util/platform/programsession.h"

ProgramSession::ProgramSession(int argc, char** argv) {
    // A file grown past its limit (ulimit -f) fails its write, which the
    // program reports, instead of ending the program.
    ::signal(SIGXFSZ, SIG_IGN);
    for (int nCount = 1; nCount < argc; ++nCount) args.emplace_back(argv[nCount]);
}

ProgramSession::~ProgramSession() = default;

bool ProgramSession::OwnWindow() const {
    return false;
}

void ProgramSession::HoldOwnWindow() const {}

void AssumeConsoleWindowShown(bool /*bAssume*/) {}
