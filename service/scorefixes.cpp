// Quick fixes of a score's diagnostics: each kind's edit, and the proof that
// an edit changes nothing but the diagnostic it fixes.
#include "service/scorefixes.h"

#include <algorithm>

#include "service/keeplengthfix.h"
#include "util/stringutil.h"

namespace {

bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}
bool IsLetter(char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

// The bytes of `svText` without spaces.
std::string WithoutSpaces(std::string_view svText) {
    std::string strKept;
    for (const char ch : svText) {
        if (ch != ' ') strKept += ch;
    }
    return strKept;
}

// Leaves bKeepsMsd at its default of true, the promise that ProveFixes checks by comparing the MSD
// bytes.
stFix Make(std::size_t nDiagnostic, std::size_t nOffset, std::size_t nLength, std::string strText,
           std::string strTitle) {
    stFix fix;
    fix.nDiagnostic = nDiagnostic;
    fix.edit = stEdit{nOffset, nLength, std::move(strText)};
    fix.strTitle = std::move(strTitle);
    return fix;
}

}  // namespace

// Gates both CandidateFix and ProvenFixesIn. A kind listed here also needs its own case in
// CandidateFix, and the tie must stay listed for ProvenFixesIn to reach the keep-length fix.
bool KindHasFix(DiagnosticKind kind) {
    switch (kind) {
        case DIAGNOSTIC_KIND_SECTION:
        case DIAGNOSTIC_KIND_REMARK:
        case DIAGNOSTIC_KIND_BLOCK_REMARK:
        case DIAGNOSTIC_KIND_TIE:
        case DIAGNOSTIC_KIND_JOIN:
        case DIAGNOSTIC_KIND_LENGTH_DOT:
        case DIAGNOSTIC_KIND_OCTAVE:
        case DIAGNOSTIC_KIND_TILDE:
        case DIAGNOSTIC_KIND_VOLUME:
        case DIAGNOSTIC_KIND_INSTRUMENT:
            return true;
        default:
            return false;
    }
}

// Builds the edit from the diagnostic's kind and the bytes it covers, without converting anything.
// The result is only a proposal: ProvenFix and FixAll put it through ProveFixes before they return
// it.
std::optional<stFix> CandidateFix(const stFixInput& input, const stCheck& check,
                                  std::size_t nDiagnostic) {
    if (nDiagnostic >= check.diagnostics.size()) return std::nullopt;
    const stPlacedDiagnostic& placed = check.diagnostics[nDiagnostic];
    if (placed.bInCustomFile || placed.record.nLine < 1 || !KindHasFix(placed.record.kind))
        return std::nullopt;
    const std::string_view svScore = input.svScore;
    const std::size_t nAt = placed.nOffset;
    const std::size_t nLength = placed.nLength;
    // A diagnostic can cover 0 bytes, as a whole-line one on an empty line does, and then there is
    // nothing to rewrite.
    if (nAt + nLength > svScore.size() || nLength == 0) return std::nullopt;
    const std::string_view svWritten = svScore.substr(nAt, nLength);
    // The covered bytes may hold spaces. Digits and titles are read from this copy without them,
    // while the edits keep using nAt and nLength, which count the spaces.
    const std::string strWritten = WithoutSpaces(svWritten);
    switch (placed.record.kind) {
        case DIAGNOSTIC_KIND_TIE:
            if (svWritten != "&") return std::nullopt;
            return Make(nDiagnostic, nAt, 1, "", "Remove the dropped tie &");
        case DIAGNOSTIC_KIND_LENGTH_DOT:
            if (svWritten != ".") return std::nullopt;
            return Make(nDiagnostic, nAt, 1, "", "Remove the dot the length loses");
        case DIAGNOSTIC_KIND_OCTAVE:
            return Make(nDiagnostic, nAt, nLength, "<", "Write the run of < as one <");
        case DIAGNOSTIC_KIND_TILDE:
            return Make(nDiagnostic, nAt, nLength, "", "Remove " + strWritten);
        case DIAGNOSTIC_KIND_JOIN: {
            // The first note and its digit stand right before the tie.
            if (nAt < 2 || strWritten.size() != 3 || !IsDigit(svScore[nAt - 1]) ||
                !IsLetter(svScore[nAt - 2]))
                return std::nullopt;
            // Two equal lengths joined are one of half the number: "c8" before "&c8" gives '4',
            // and the edit replaces "8&c8" with "4", leaving the letter alone. A '1' stays '1',
            // since halving it would give 0.
            const char chDigit = svScore[nAt - 1];
            const char chJoined =
                chDigit == '1' ? '1' : static_cast<char>('0' + (chDigit - '0') / 2);
            const std::string strNote = std::string(1, svScore[nAt - 2]) + chJoined;
            return Make(
                nDiagnostic, nAt - 1, nLength + 1, std::string(1, chJoined),
                "Write " + std::string(svScore.substr(nAt - 2, 2)) + strWritten + " as " + strNote);
        }
        case DIAGNOSTIC_KIND_VOLUME: {
            if (strWritten.size() < 3 || !IsDigit(strWritten[1]) || !IsDigit(strWritten[2]))
                return std::nullopt;
            // V20 is above 15 and becomes V15. A value not above 15 keeps its letter and first two
            // digits, and whatever follows them in the covered range goes.
            const bool bAbove = ParseLeadingInt(strWritten.substr(1).c_str()) > 15;
            const std::string strBecame =
                strWritten.substr(0, 1) + (bAbove ? std::string("15") : strWritten.substr(1, 2));
            return Make(nDiagnostic, nAt, nLength, strBecame,
                        "Write " + strWritten + " as " + strBecame);
        }
        // With "@1234" the edit leaves "4" and the title names "@123" as the part removed.
        case DIAGNOSTIC_KIND_INSTRUMENT: {
            // A number of four digits leaves its last one; otherwise the @
            // goes with the byte after it.
            if (strWritten.size() == 5)
                return Make(nDiagnostic, nAt, nLength, strWritten.substr(4),
                            "Remove " + strWritten.substr(0, 4));
            return Make(nDiagnostic, nAt, nLength, "", "Remove " + strWritten);
        }
        // The edit has length 0, so it only inserts, and the diagnostic's own bytes stay in the
        // score.
        case DIAGNOSTIC_KIND_REMARK:
            // The MML in front of the remark is not played: it becomes remark too.
            return Make(nDiagnostic, nAt, 0, "// ", "Make the dropped MML a remark");
        case DIAGNOSTIC_KIND_BLOCK_REMARK:
            // Only these two bytes are replaced, however much of the line the diagnostic covers,
            // so the remark's text stays.
            if (svScore.compare(nAt, 2, "/*") != 0) return std::nullopt;
            return Make(nDiagnostic, nAt, 2, "//", "Write the unclosed /* as //");
        case DIAGNOSTIC_KIND_SECTION: {
            // What stands in front of the header's "[" goes.
            const std::size_t nLineStart =
                nAt - static_cast<std::size_t>(placed.record.nColumn - 1);
            // The column counts from 1, so a header at column 5 with nAt 104 has its line start at
            // 100, and bytes 100 to 103 are removed. The edit ends right before the header.
            return Make(nDiagnostic, nLineStart, nAt - nLineStart, "",
                        "Remove the remark in front of the section header");
        }
        default:
            return std::nullopt;
    }
}

namespace {

// Whether edits (sorted, apart) can be proven together: none overlaps the next.
bool Apart(const std::vector<stFix>& fixes) {
    // Edits that touch are still apart: one at offset 10 of length 3 may be followed by one at 13,
    // but not by one at 12.
    for (std::size_t n = 1; n < fixes.size(); ++n) {
        const stEdit& last = fixes[n - 1].edit;
        if (last.nOffset + last.nLength > fixes[n].edit.nOffset) return false;
    }
    return true;
}

std::vector<stEdit> EditsOf(const std::vector<stFix>& fixes) {
    std::vector<stEdit> edits;
    for (const stFix& fix : fixes) edits.push_back(fix.edit);
    return edits;
}

}  // namespace

// Makes all the edits at once, converts the edited score with the same name and settings, and
// accepts only the same exit status, an identical MSD file and the other diagnostics at their
// moved places. `fixes` must be sorted by offset, because ApplyEdits copies the bytes between one
// edit and the next. An empty set counts as unproven. Each call that gets past the first test
// costs a whole conversion.
bool ProveFixes(const stFixInput& input, const stCheck& check, const std::vector<stFix>& fixes) {
    if (fixes.empty() || !Apart(fixes)) return false;
    const std::string strEdited = ApplyEdits(input.svScore, EditsOf(fixes));
    const stCheck after = CheckScore(strEdited, input.strScoreName, input.settings);
    if (after.nStatus != check.nStatus || after.strMsd != check.strMsd) return false;
    return LeavesTheOthers(check, fixes, after);
}

std::optional<stFix> ProvenFix(const stFixInput& input, const stCheck& check,
                               std::size_t nDiagnostic) {
    std::optional<stFix> fix = CandidateFix(input, check, nDiagnostic);
    if (!fix || !ProveFixes(input, check, {*fix})) return std::nullopt;
    return fix;
}

// Each fix returned is proven alone, not together with the others. A tie can yield two, its
// removal and then the keep-length note, whose edits overlap, so a caller must choose one of them.
std::vector<stFix> ProvenFixesIn(const stFixInput& input, const stCheck& check, std::size_t nFrom,
                                 std::size_t nTo) {
    std::vector<stFix> fixes;
    for (std::size_t nIndex = 0; nIndex < check.diagnostics.size(); ++nIndex) {
        const stPlacedDiagnostic& placed = check.diagnostics[nIndex];
        // Offsets of diagnostics in the custom MML file count from the start of that file, so they
        // cannot be compared with nFrom and nTo.
        if (placed.bInCustomFile || !KindHasFix(placed.record.kind)) continue;
        const std::size_t nEnd = placed.nOffset + placed.nLength;
        // Both ends are inclusive: a one-byte diagnostic at offset 10 has nEnd 11, and a cursor
        // with nFrom and nTo at 11 still meets it.
        const bool bMeets = placed.nOffset <= nTo && nFrom <= nEnd;
        if (!bMeets) continue;
        if (std::optional<stFix> fix = ProvenFix(input, check, nIndex)) fixes.push_back(*fix);
        if (std::optional<stFix> fix = ProvenKeepLengthFix(input, check, nIndex))
            fixes.push_back(*fix);
    }
    return fixes;
}

// Tries every candidate that does not collide with an earlier one as a single set, which costs one
// conversion when it proves. Keep-length fixes are not among the candidates, so the MSD file stays
// the same.
std::vector<stFix> FixAll(const stFixInput& input, const stCheck& check) {
    std::vector<stFix> candidates;
    for (std::size_t nIndex = 0; nIndex < check.diagnostics.size(); ++nIndex) {
        if (std::optional<stFix> fix = CandidateFix(input, check, nIndex))
            candidates.push_back(*fix);
    }
    // ProveFixes needs offset order. A stable sort also lets the earlier diagnostic win when two
    // edits start at the same byte.
    std::stable_sort(candidates.begin(), candidates.end(), [](const stFix& a, const stFix& b) {
        return a.edit.nOffset < b.edit.nOffset;
    });
    // Of edits that overlap (or insert at one place), the first is kept.
    std::vector<stFix> apart;
    for (stFix& fix : candidates) {
        if (!apart.empty()) {
            const stEdit& last = apart.back().edit;
            // The second test is for insertions: one at 20 with length 0 ends at 20, so the
            // overlap test alone would let another edit at 20 through. The diagnostic of a skipped
            // edit counts among the others, so the proof expects it to remain.
            if (last.nOffset + last.nLength > fix.edit.nOffset || last.nOffset == fix.edit.nOffset)
                continue;
        }
        apart.push_back(std::move(fix));
    }
    if (apart.empty() || ProveFixes(input, check, apart)) return apart;
    // Together they change more than their diagnostics: each is added in
    // turn only when the whole set still proves.
    std::vector<stFix> accepted;
    // `accepted` stays sorted because `apart` is, and after each round it is either empty or
    // proven as a whole. A fix that fails beside those already accepted is dropped and not tried
    // again. Every round converts the score once more, so 40 fixes take 41 conversions, counting
    // the attempt with the whole set.
    for (const stFix& fix : apart) {
        accepted.push_back(fix);
        if (!ProveFixes(input, check, accepted)) accepted.pop_back();
    }
    return accepted;
}
