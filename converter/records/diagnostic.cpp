// The words that name the diagnostic kinds, and the texts of the notes on lines.
#include "converter/records/diagnostic.h"

// Maps a diagnostic kind to fixed text through two independent switches, one for the short word
// and one for the note, both returning string literals that live for the whole program and must
// not be freed.
const char* DiagnosticKindName(DiagnosticKind kind) {
    switch (kind) {
        case DIAGNOSTIC_KIND_SYNTAX:
            return "syntax";
        case DIAGNOSTIC_KIND_SECTION:
            return "section";
        case DIAGNOSTIC_KIND_UNPLAYED:
            return "unplayed";
        case DIAGNOSTIC_KIND_REMARK:
            return "remark";
        case DIAGNOSTIC_KIND_BLOCK_REMARK:
            return "block-remark";
        case DIAGNOSTIC_KIND_TIE:
            return "tie";
        case DIAGNOSTIC_KIND_JOIN:
            return "join";
        case DIAGNOSTIC_KIND_LENGTH_DOT:
            return "length-dot";
        case DIAGNOSTIC_KIND_OCTAVE:
            return "octave";
        case DIAGNOSTIC_KIND_TILDE:
            return "tilde";
        case DIAGNOSTIC_KIND_VOLUME:
            return "volume";
        case DIAGNOSTIC_KIND_INSTRUMENT:
            return "instrument";
        case DIAGNOSTIC_KIND_CUSTOM:
            return "custom";
        case DIAGNOSTIC_KIND_TEMPO:
            return "tempo";
    }
    // Reached only by a value that is no enumerator, such as 14, one past the tempo kind; with no
    // default above, compilers can warn when a new kind lacks a word.
    return "unknown";
}

const char* DiagnosticNoteText(DiagnosticKind kind) {
    switch (kind) {
        case DIAGNOSTIC_KIND_SYNTAX:
            return "MML before the first section header; nothing is written";
        case DIAGNOSTIC_KIND_SECTION:
            // The two literals join into one, so the space after "starts" must stay.
            return "a remark in front of [ does not hide a section header; a new section starts "
                   "here";
        case DIAGNOSTIC_KIND_REMARK:
            return "the MML in front of // is dropped with the remark";
        case DIAGNOSTIC_KIND_BLOCK_REMARK:
            return "/* is not closed on its line; the lines after it are read as MML";
        case DIAGNOSTIC_KIND_TEMPO:
            return "-ft finds no T in any channel section; no tempo is added";
        // An empty string rather than null, so the result can be assigned to a `std::string`; a
        // new kind without a case lands here silently.
        default:
            return "";
    }
}
