// Running one conversion request: the score converted into the MSD file and,
// when asked, its source map, with the diagnostics and origins told where the
// request says; the outcome as an exit status.
#pragma once

#include <ostream>

#include "conversion/conversionrequest.h"

/// Exit statuses of the program.
enum ExitStatus {
    EXIT_STATUS_OK = 0,      // converted, or help asked for
    EXIT_STATUS_FAILED = 1,  // a file, a message or a diagnostic could not be read or written,
                             // or the score has errors
    EXIT_STATUS_USAGE = 2,   // the arguments were wrong
};

/// Converts as `request` says, writing the messages of the conversion to
/// `console`. Returns EXIT_STATUS_OK or EXIT_STATUS_FAILED.
int Convert(const ConversionRequest& request, std::ostream& console);
