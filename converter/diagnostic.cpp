// The words that name the diagnostic kinds.
#include "converter/diagnostic.h"

// The names are string literals: they last for the whole program and the caller must not free
// them.
const char* DiagnosticKindName(DiagnosticKind kind) {
    // There is no default label, so a compiler that checks switches over enums can warn when a new
    // kind has no case here.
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
    // Reached only by a value that matches no case, such as a number cast to the enum; the result
    // is therefore never null.
    return "unknown";
}
