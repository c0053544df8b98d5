// The test seam of output files: which kind of temporary file a replaced
// output is written to, and where a commit may be stopped.
#pragma once

#include <cerrno>

/// With `bForce`, every output opened from now on is written to a named
/// temporary file beside it, as on a file system that has no temporary files
/// that vanish by themselves.
void ForceNamedTempFiles(bool bForce);

/// With `bStop`, a program committing a source map and its MSD file stops
/// itself (SIGSTOP) between the two, once the map is in place, so that a test
/// can end it there. POSIX only.
void StopBetweenPlaces(bool bStop);

/// With `nStep` above 0, the `nStep`th step of a commit section that gives a
/// file a name or syncs a folder fails with `nError`: ENOSPC as in a full
/// folder, EPERM as on a file system that gives a file no second name; 0
/// makes none fail. POSIX only.
void FailCommitStep(int nStep, int nError = ENOSPC);
