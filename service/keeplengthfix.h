// The second fix of a dropped tie between two notes of the same pitch whose
// lengths add up to one note length with at most one dot: one note of that
// length in place of the two ("c4&c8" to "c4."), so that the music keeps the
// length the tie asked for. It changes the MSD file, only where the two notes
// stood, and it is proven so by converting.
#pragma once

#include <optional>

#include "service/fixedit.h"

/// The edit of diagnostic `nDiagnostic` (a dropped tie) that writes the two
/// notes around it as one of their summed length, unproven; none when the
/// bytes are not two such notes, each with its length written.
std::optional<stFix> KeepLengthCandidate(const stFixInput& input, const stCheck& check,
                                         std::size_t nDiagnostic);

/// The proven keep-the-length fix of diagnostic `nDiagnostic`: converting the
/// edited score gives the same exit status, exactly the other diagnostics
/// (moved with the edit), and an MSD file that differs from the old one only
/// in that the two notes there are now the one note.
std::optional<stFix> ProvenKeepLengthFix(const stFixInput& input, const stCheck& check,
                                         std::size_t nDiagnostic);
