// The outputs of a run on disk, checked before any work: no output may be a
// file the run reads, nor the other output.
#pragma once

#include <ostream>

#include "conversion/conversionrequest.h"

/// Refuses, with a message on `console`, an MSD file that is the custom MML
/// file and, with "-map", a map that is the score, the custom MML file or the
/// MSD file, and an MSD output that is not a regular file (a device, a pipe),
/// beside which no map can be written. Names are compared by the files they
/// name, through links. The MSD file that is the score is the converter's to
/// refuse. False when refused.
bool OutputsAllowed(const ConversionRequest& request, std::ostream& console);
