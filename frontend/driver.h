// One run of the program: parse the arguments into a conversion request,
// then show the help screen or run the request, and tell the caller how it
// went as an exit status.
#pragma once

#include <iostream>

#include "conversion/conversion.h"
#include "conversion/conversionrequest.h"
#include "conversion/programrun.h"
#include "frontend/tui.h"

/// Runs the program on `args` (the arguments after the program name), writing
/// everything it prints to `console`. The arguments fill a copy of `where`,
/// which says where the files are and where the diagnostics and origins go
/// (the disk, and nowhere, by default); its diagnostics are told only with
/// "-w", and without a sink of its own they and their summary go to
/// `*pErrors` (nowhere when it is null). Returns the exit status.
int RunProgram(const ArgV& args, std::ostream& console, std::ostream* pErrors = nullptr,
               const ConversionRequest& where = {});

/// The request that the parsed arguments `ui` ask for, in a copy of `where`;
/// its diagnostics are wanted only with "-w".
ConversionRequest RequestOfArguments(const TUI& ui, const ConversionRequest& where);
