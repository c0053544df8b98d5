// The Windows side of output files, as the tests see it.
#pragma once

/// Test seam: with `bNamed`, the output files opened from now on are written
/// to a named temporary file, as where the file system refuses to delete a
/// file when its handle closes.
void UseNamedTemporaryFiles(bool bNamed);
