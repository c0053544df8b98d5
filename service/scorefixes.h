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

#include "service/fixedit.h"
#include "service/scorecheck.h"

/// Whether a diagnostic kind can get a fix at all: only changes written in
/// the score itself.
bool KindHasFix(DiagnosticKind kind);

/// The edit that writes what diagnostic `nDiagnostic` of `check` is about as
/// the conversion plays it, unproven; none for a kind without a fix or bytes
/// that do not read as the diagnostic says.
std::optional<stFix> CandidateFix(const stFixInput& input, const stCheck& check,
                                  std::size_t nDiagnostic);

/// Whether making `fixes` (sorted by offset, not overlapping) together keeps
/// the MSD file and the exit status of `check` and leaves exactly its other
/// diagnostics, moved with the edits. Converts the edited score once.
bool ProveFixes(const stFixInput& input, const stCheck& check, const std::vector<stFix>& fixes);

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
