// The test seam of the POSIX output files: which kind of temporary file a
// replaced output is written to.
#pragma once

/// With `bForce`, every output opened from now on is written to a named
/// temporary file beside it, as on a file system that has no unnamed files.
void ForceNamedTempFiles(bool bForce);
