// A fix as an edit of the score's bytes, the score with edits made, and the
// check that an edited score keeps every other diagnostic, moved with the
// edits: what the fixes of every kind are proven with.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "service/scorecheck.h"

/// Replaces `nLength` bytes at byte `nOffset` of the score with `strText`.
struct stEdit {
    std::size_t nOffset = 0;
    std::size_t nLength = 0;
    std::string strText;
};

/// A proven fix of one diagnostic of a check.
struct stFix {
    /// The diagnostic's index in the check's list.
    std::size_t nDiagnostic = 0;
    stEdit edit;
    /// What the fix does, for a menu ("Write V20 as V15").
    std::string strTitle;
    /// The MSD file stays as it is; else the fix changes the music, where
    /// its edit stands only.
    bool bKeepsMsd = true;
};

/// The score and how it is converted, for proving fixes.
struct stFixInput {
    std::string_view svScore;
    std::string strScoreName;
    stCheckSettings settings;
};

/// `svScore` with `edits` (sorted by offset, not overlapping) made.
std::string ApplyEdits(std::string_view svScore, const std::vector<stEdit>& edits);

/// Whether `after`, the check of the score with `fixes` (sorted, apart) made,
/// has exactly the diagnostics of `check` but those the fixes are for, each
/// moved with the edits.
bool LeavesTheOthers(const stCheck& check, const std::vector<stFix>& fixes, const stCheck& after);
