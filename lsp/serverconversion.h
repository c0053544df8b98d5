// quillbeat.convert's run on the disk: the command line's conversion, with the
// reads bounded and, unless a setting allows more, the MSD file written only
// inside the score's folder (a repository someone else made may carry a link
// "song.3mle.msd" that leads anywhere).
#pragma once

#include <ostream>

#include "conversion/conversionrequest.h"

/// Converts as RunConversion does (the header, then the conversion, on
/// `console`; the exit status returned), reading the score no further than
/// kMostScoreBytes and the custom MML file no further than
/// kMostCustomMMLBytes. Unless `bAnyFolder`, the MSD file goes only where its
/// name leads, every symbolic link followed, inside the folder of the score
/// (or a folder below it), and is opened there following no link again. A
/// request that names a map is written without it. Throws RpcError, with
/// nothing written, for an MSD file that leads out of the folder or is not a
/// regular file, and for a score longer than its bound.
int RunServerConversion(const ConversionRequest& request, bool bAnyFolder, std::ostream& console);
