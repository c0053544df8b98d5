// The Windows side of output files, as the tests see it.
#pragma once

/// The steps of the self-deleting temporary file that a file system may refuse.
enum class TempFileStep {
    NONE,
    DELETE_ON_CLOSE,   // marking the open file for deletion when it closes
    RENAME_BY_HANDLE,  // renaming the open file over the target
};

/// Test seam: the output files opened from now on take `step` as refused by
/// the file system, and fall back as they would there.
void RefuseTempFileStep(TempFileStep step);
