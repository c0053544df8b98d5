// On POSIX the arguments are bytes already and the terminal takes them as
// they are.
#include "util/platform/programsession.h"

ProgramSession::ProgramSession(int argc, char** argv) {
    for (int nCount = 1; nCount < argc; ++nCount) args.emplace_back(argv[nCount]);
}

ProgramSession::~ProgramSession() = default;
