// A run as the program shows it, whichever face asks for it: the program's
// header, then the conversion.
#pragma once

#include <ostream>

#include "conversion/conversion.h"
#include "conversion/conversionrequest.h"

/// The program's header: the first lines of every run and of the help screen.
void ShowProgramHeader(std::ostream& os);

/// Runs a request filled without arguments: the header, then the conversion,
/// as the command line prints them. Returns the conversion's exit status.
int RunConversion(const ConversionRequest& request, std::ostream& console);
