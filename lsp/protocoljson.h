// The protocol's JSON that the server writes itself: the published lists of
// diagnostics, built as text (a score may have thousands), the notifications
// of the session, and the ranges and diagnostics that answers share.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "lsp/position.h"
#include "service/scorecheck.h"
#include "service/scoretiming.h"

/// The protocol's diagnostic of one placed diagnostic.
nlohmann::json DiagnosticJson(const stPlacedDiagnostic& placed, const TextPositions& positions);
/// What a published list says in place of the diagnostics it leaves out.
std::string NotShownText(std::size_t nLeftOut);
/// The protocol's diagnostics of a check's score (or custom MML file) text
/// serialised as a JSON array, the first
/// `nMost` of them (all for 0) and then, when some are left out, one of
/// severity Information at the first of them saying how many: the publishing
/// of a score with thousands of warnings builds no JSON objects for them.
/// With `strNote`, a warning about the whole file comes first.
std::string DiagnosticsText(const stCheck& check, bool bCustomFile, std::string_view svText,
                            PositionEncoding encoding, std::size_t nMost = 0,
                            const std::string& strNote = std::string());
/// Adds to a published list of diagnostics (`DiagnosticsText`) one of
/// severity Information, code "drift", at the header of each played section
/// whose converted length differs from the longest one's.
void AddDriftNotes(std::string& strDiagnostics, const ScoreTiming& timing, std::string_view svText,
                   PositionEncoding encoding, std::int64_t nBeatsPerBar);
/// The protocol's range of bytes `nOffset` to `nOffset + nLength`.
nlohmann::json RangeJson(const TextPositions& positions, std::size_t nOffset, std::size_t nLength);

/// The textDocument/publishDiagnostics notification of a list of diagnostics
/// (`DiagnosticsText`) of the document at `strUri`, with its version when
/// `pVersion` is not null.
std::string PublishDiagnosticsText(const std::string& strUri, const std::string& strDiagnostics,
                                   const long* pVersion);
/// The textDocument/publishDiagnostics notification that empties the list of
/// the document at `strUri`, as for a document that is closed.
std::string NoDiagnosticsText(const std::string& strUri);
/// The window/showMessage notification of an error, `strMessage`.
std::string ShowErrorText(const std::string& strMessage);
