// The test seam of output files, on every platform: which kind of temporary
// file a replaced output is written to.
#pragma once

/// With `bForce`, every output opened from now on is written to a named
/// temporary file beside it, as on a file system that has no temporary files
/// that vanish by themselves.
void ForceNamedTempFiles(bool bForce);
