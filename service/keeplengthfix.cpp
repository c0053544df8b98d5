// Writing two notes around a dropped tie as one note of their summed length,
// and proving that the MSD file then changes only there.
#include "service/keeplengthfix.h"

#include <cctype>

namespace {

// One note as written: its letter, the signs after it, its length number and
// whether a dot follows; `nStart` and `nEnd` are its bytes in the score.
struct stNote {
    std::size_t nStart = 0;
    std::size_t nEnd = 0;
    char chLetter = 0;
    std::string_view svSigns;
    unsigned long nLength = 0;
    bool bDot = false;
};

bool IsPitch(char ch) {
    const char chLower = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return chLower >= 'a' && chLower <= 'g';
}
bool IsSign(char ch) {
    return ch == '+' || ch == '-' || ch == '#';
}
bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// The most digits of a length number read: more is no note length.
constexpr std::size_t kMostDigits = 3;

// Reads a note from byte `nAt` on; none when no note with a written length
// starts there.
std::optional<stNote> NoteAt(std::string_view svScore, std::size_t nAt) {
    stNote note;
    note.nStart = nAt;
    if (nAt >= svScore.size() || !IsPitch(svScore[nAt])) return std::nullopt;
    note.chLetter = svScore[nAt++];
    const std::size_t nSigns = nAt;
    while (nAt < svScore.size() && IsSign(svScore[nAt])) ++nAt;
    note.svSigns = svScore.substr(nSigns, nAt - nSigns);
    const std::size_t nDigits = nAt;
    while (nAt < svScore.size() && IsDigit(svScore[nAt])) {
        if (nAt - nDigits == kMostDigits) return std::nullopt;
        note.nLength = note.nLength * 10 + static_cast<unsigned long>(svScore[nAt++] - '0');
    }
    if (nAt == nDigits || note.nLength == 0) return std::nullopt;
    if (nAt < svScore.size() && svScore[nAt] == '.') {
        note.bDot = true;
        ++nAt;
    }
    // A second dot or more digits make it another kind of note.
    if (nAt < svScore.size() && (svScore[nAt] == '.' || IsDigit(svScore[nAt]))) return std::nullopt;
    note.nEnd = nAt;
    return note;
}

// The note that ends right before byte `nEnd`: its letter is found by going
// back over a dot, the digits and the signs.
std::optional<stNote> NoteEndingAt(std::string_view svScore, std::size_t nEnd) {
    std::size_t nAt = nEnd;
    if (nAt > 0 && svScore[nAt - 1] == '.') --nAt;
    const std::size_t nDigitsEnd = nAt;
    while (nAt > 0 && IsDigit(svScore[nAt - 1]) && nDigitsEnd - nAt <= kMostDigits) --nAt;
    while (nAt > 0 && IsSign(svScore[nAt - 1])) --nAt;
    if (nAt == 0) return std::nullopt;
    std::optional<stNote> note = NoteAt(svScore, nAt - 1);
    if (!note || note->nEnd != nEnd) return std::nullopt;
    return note;
}

// The length number of one note, dotted or not, as long as `nNumerator` /
// `nDenominator` of a whole note; 0 when there is none.
unsigned long LengthOfOne(unsigned long nNumerator, unsigned long nDenominator, bool bDot) {
    // Plain: 1/M. Dotted: 3/(2M).
    const unsigned long nTop = bDot ? 3 * nDenominator : nDenominator;
    const unsigned long nBottom = bDot ? 2 * nNumerator : nNumerator;
    return nTop % nBottom == 0 ? nTop / nBottom : 0;
}

std::string Upper(std::string_view svText) {
    std::string strUpper(svText);
    for (char& ch : strUpper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return strUpper;
}

// Whether `svAfter` is `svBefore` with one `svOld` written as `svNew`: where
// the two first differ, or up to the size of `svOld` before (the old and new
// text may start alike).
bool DiffersOnlyThere(std::string_view svBefore, std::string_view svAfter, std::string_view svOld,
                      std::string_view svNew) {
    if (svBefore.size() < svOld.size() || svAfter.size() < svNew.size() ||
        svBefore.size() - svOld.size() != svAfter.size() - svNew.size())
        return false;
    std::size_t nSame = 0;
    while (nSame < svBefore.size() && nSame < svAfter.size() && svBefore[nSame] == svAfter[nSame])
        ++nSame;
    const std::size_t nFrom = nSame > svOld.size() ? nSame - svOld.size() : 0;
    for (std::size_t nAt = nFrom; nAt <= nSame; ++nAt) {
        if (svBefore.substr(nAt, svOld.size()) == svOld &&
            svAfter.substr(nAt, svNew.size()) == svNew &&
            svBefore.substr(nAt + svOld.size()) == svAfter.substr(nAt + svNew.size()))
            return true;
    }
    return false;
}

}  // namespace

std::optional<stFix> KeepLengthCandidate(const stFixInput& input, const stCheck& check,
                                         std::size_t nDiagnostic) {
    if (nDiagnostic >= check.diagnostics.size()) return std::nullopt;
    const stPlacedDiagnostic& placed = check.diagnostics[nDiagnostic];
    const std::string_view svScore = input.svScore;
    const std::size_t nTie = placed.nOffset;
    if (placed.bInCustomFile || placed.record.kind != DIAGNOSTIC_KIND_TIE ||
        placed.record.nLine < 1 || nTie >= svScore.size() || svScore[nTie] != '&')
        return std::nullopt;
    const std::optional<stNote> first = NoteEndingAt(svScore, nTie);
    const std::optional<stNote> second = NoteAt(svScore, nTie + 1);
    if (!first || !second ||
        std::tolower(static_cast<unsigned char>(first->chLetter)) !=
            std::tolower(static_cast<unsigned char>(second->chLetter)) ||
        first->svSigns != second->svSigns)
        return std::nullopt;
    // The sum, as a fraction of a whole note: (d1 / 2 N1) + (d2 / 2 N2), d 3
    // for a dotted note, 2 for a plain one.
    const unsigned long nNumerator =
        (first->bDot ? 3 : 2) * second->nLength + (second->bDot ? 3 : 2) * first->nLength;
    const unsigned long nDenominator = 2 * first->nLength * second->nLength;
    bool bDot = false;
    unsigned long nLength = LengthOfOne(nNumerator, nDenominator, false);
    if (nLength == 0) {
        bDot = true;
        nLength = LengthOfOne(nNumerator, nDenominator, true);
    }
    if (nLength == 0) return std::nullopt;
    std::string strNote = std::string(1, first->chLetter) + std::string(first->svSigns) +
                          std::to_string(nLength) + (bDot ? "." : "");
    stFix fix;
    fix.nDiagnostic = nDiagnostic;
    fix.edit = stEdit{first->nStart, second->nEnd - first->nStart, strNote};
    fix.strTitle = "Keep the length: write " + strNote;
    fix.bKeepsMsd = false;
    return fix;
}

std::optional<stFix> ProvenKeepLengthFix(const stFixInput& input, const stCheck& check,
                                         std::size_t nDiagnostic) {
    std::optional<stFix> fix = KeepLengthCandidate(input, check, nDiagnostic);
    if (!fix) return std::nullopt;
    const std::string strEdited = ApplyEdits(input.svScore, {fix->edit});
    const stCheck after = CheckScore(strEdited, input.strScoreName, input.settings);
    if (after.nStatus != check.nStatus || !LeavesTheOthers(check, {*fix}, after))
        return std::nullopt;
    // In the MSD file the two notes stand as they are written, without the
    // tie, in capitals; the one note the same way.
    std::string strOld(input.svScore.substr(fix->edit.nOffset, fix->edit.nLength));
    strOld.erase(strOld.find('&'), 1);
    if (!DiffersOnlyThere(check.strMsd, after.strMsd, Upper(strOld), Upper(fix->edit.strText)))
        return std::nullopt;
    return fix;
}
