// Standard output and error around one run of the program.
#include "frontend/consoleprogram.h"

#include "frontend/driver.h"
#include "frontend/standardstream.h"
#include "frontend/windowrun.h"
#include "util/platform/programsession.h"

namespace {

// Tells `to` that `lost` could not be written, when `to` still can be.
void ReportLost(const StandardStream& lost, const char* szName, StandardStream& to) {
    if (!lost.Lost() || to.Lost()) return;
    to << "quillbeat: write error on " << szName << ": " << lost.Reason() << "\n";
    to.flush();
}

}  // namespace

int RunOnStandardStreams(int argc, char** argv) {
    // First, before any file is opened: see StandardChannel.
    StandardStream out(StandardChannel::STANDARD_OUTPUT, false);
    StandardStream errors(StandardChannel::STANDARD_ERROR, true);
    const ProgramSession session(argc, argv);
    // A window that closes with the program tells what became of each score;
    // anywhere else the run is the classic one, byte for byte.
    int nStatus = session.OwnWindow() ? RunInOwnWindow(session.Arguments(), out, errors)
                                      : RunProgram(session.Arguments(), out, &errors);
    out.flush();
    errors.flush();
    ReportLost(out, "standard output", errors);
    ReportLost(errors, "standard error", out);
    // Wrong arguments keep their own status.
    if ((out.Lost() || errors.Lost()) && nStatus == EXIT_STATUS_OK) nStatus = EXIT_STATUS_FAILED;
    session.HoldOwnWindow();
    return nStatus;
}
