// A diagnostic record: one change the conversion made to the music as
// written, or the syntax error, with where in which file it stands.
#pragma once

#include <string>

/// What a diagnostic is about, in the order diagnostics at the same place are
/// given.
enum DiagnosticKind {
    DIAGNOSTIC_KIND_SYNTAX = 0,
    DIAGNOSTIC_KIND_SECTION,
    DIAGNOSTIC_KIND_UNPLAYED,
    DIAGNOSTIC_KIND_REMARK,
    DIAGNOSTIC_KIND_BLOCK_REMARK,
    DIAGNOSTIC_KIND_TIE,
    DIAGNOSTIC_KIND_JOIN,
    DIAGNOSTIC_KIND_LENGTH_DOT,
    DIAGNOSTIC_KIND_OCTAVE,
    DIAGNOSTIC_KIND_TILDE,
    DIAGNOSTIC_KIND_VOLUME,
    DIAGNOSTIC_KIND_INSTRUMENT,
    DIAGNOSTIC_KIND_CUSTOM,
    DIAGNOSTIC_KIND_TEMPO,
};

/// The word that names a kind in a diagnostic's first line ("length-dot").
const char* DiagnosticKindName(DiagnosticKind kind);

/// The text of a diagnostic about a whole line or the whole file (syntax,
/// section, remark, block-remark, tempo); empty for the other kinds.
const char* DiagnosticNoteText(DiagnosticKind kind);

struct stDiagnostic {
    /// The file's name as given on the command line.
    std::string strFile;
    /// From 1; 0 for a diagnostic about the whole file, which has no column.
    long nLine = 0;
    /// Bytes from 1 in the line as stored in the file.
    long nColumn = 0;
    /// How many bytes of the line, from the column, hold what was written
    /// there (the whole "V20", the "&", the "<<" run); 0 for a diagnostic
    /// about the rest of its line or about the whole file.
    long nLength = 0;
    DiagnosticKind kind = DIAGNOSTIC_KIND_SYNTAX;
    /// An error (the syntax error) rather than a warning.
    bool bError = false;
    /// What the first line says between "warning: " and the kind.
    std::string strText;
    /// The source line's bytes, without its line end.
    std::string strSourceLine;
};
