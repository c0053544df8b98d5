// Proven quick fixes: for a diagnostic of a score, the edit that writes the
// score the way the conversion plays it, offered only when converting the
// edited score gives byte for byte the same MSD file and the same diagnostics
// but that one (moved with the edit). Offsets are bytes of the score's text;
// a face converts them to its own positions.
#pragma once

#include <cstddef>
#include <optional>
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

/// Whether a diagnostic kind can get a fix at all: only changes written in
/// the score itself.
bool KindHasFix(DiagnosticKind kind);

/// The edit that writes what diagnostic `nDiagnostic` of `check` is about as
/// the conversion plays it, unproven; none for a kind without a fix or bytes
/// that do not read as the diagnostic says.
std::optional<stFix> CandidateFix(const stFixInput& input, const stCheck& check,
                                  std::size_t nDiagnostic);

/// `svScore` with `edits` (sorted by offset, not overlapping) made.
std::string ApplyEdits(std::string_view svScore, const std::vector<stEdit>& edits);

/// Whether making `fixes` (sorted by offset, not overlapping) together keeps
/// the MSD file and the exit status of `check` and leaves exactly its other
/// diagnostics, moved with the edits. Converts the edited score once.
bool ProveFixes(const stFixInput& input, const stCheck& check, const std::vector<stFix>& fixes);

/// Whether `after`, the check of the score with `fixes` (sorted, apart) made,
/// has exactly the diagnostics of `check` but those the fixes are for, each
/// moved with the edits.
bool LeavesTheOthers(const stCheck& check, const std::vector<stFix>& fixes, const stCheck& after);

/// The proven fix of diagnostic `nDiagnostic`, if it has one.
std::optional<stFix> ProvenFix(const stFixInput& input, const stCheck& check,
                               std::size_t nDiagnostic);

/// Every proven fix whose diagnostic's range meets bytes `nFrom` to `nTo` of
/// the score (an empty range meets a diagnostic it touches), in the order of
/// the diagnostics; a dropped tie's fix that keeps the length of its notes
/// comes after the one that keeps the MSD file.
std::vector<stFix> ProvenFixesIn(const stFixInput& input, const stCheck& check, std::size_t nFrom,
                                 std::size_t nTo);

/// Every fix that can be made at once, proven together, each one that keeps
/// the MSD file: the candidates that do
/// not overlap, proven in one conversion; when together they do not prove, the
/// largest run of them, taken in order, that does.
std::vector<stFix> FixAll(const stFixInput& input, const stCheck& check);
