// quillbeat: converts one 3MLE score into one MSD file.
#include <iostream>

#include "frontend/driver.h"
#include "util/platform/programsession.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const ProgramSession session(argc, argv);
    const int nStatus = RunProgram(session.Arguments(), std::cout, nullptr, &std::cerr);
    std::cout.flush();
    session.HoldOwnWindow();
    return nStatus;
}
