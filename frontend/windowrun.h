// The program in a console window of its own, which closes with it: Explorer
// opened it for scores dropped on the program, or for a double-click. Each
// score is converted as the command line converts it, then told in plain
// words: the MSD file written and the changes "-w" would tell of, or the error
// with its line and column.
#pragma once

#include <ostream>

#include "conversion/conversionrequest.h"
#include "frontend/tui.h"

/// Runs the program on `args` for a window of its own: every input name is
/// converted in turn, with the options given, and followed by what became of
/// it; without a score it says to drop one on the program. Wrong arguments and
/// "-h" show the help screen as `RunProgram` does. The messages go to
/// `console`, the diagnostics of "-w" to `errors`; the files are where `where`
/// says. Returns the exit status, the worst of the scores'.
int RunInOwnWindow(const ArgV& args, std::ostream& console, std::ostream& errors,
                   const ConversionRequest& where = {});
