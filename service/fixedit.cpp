// Edits of a score, and where its diagnostics stand once they are made.
#include "service/fixedit.h"

#include <algorithm>
#include <optional>

namespace {

// How far the bytes after each edit of `fixes` (sorted, apart) move: the sum
// of the size changes of the edits up to it.
std::vector<long long> Shifts(const std::vector<stFix>& fixes) {
    std::vector<long long> shifts{0};
    for (const stFix& fix : fixes) {
        shifts.push_back(shifts.back() + static_cast<long long>(fix.edit.strText.size()) -
                         static_cast<long long>(fix.edit.nLength));
    }
    return shifts;
}

// Where diagnostic `placed` stands once `fixes` (sorted, apart, with their
// `shifts`) are made, or nothing when an edit covers it. An insertion at the
// diagnostic's first byte moves it on.
std::optional<std::size_t> MovedOffset(const stPlacedDiagnostic& placed,
                                       const std::vector<stFix>& fixes,
                                       const std::vector<long long>& shifts) {
    if (placed.bInCustomFile || placed.record.nLine < 1) return placed.nOffset;
    const std::size_t nAt = placed.nOffset;
    // The edits that start before the diagnostic, and one at its byte.
    const auto itAfter = std::lower_bound(
        fixes.begin(), fixes.end(), nAt,
        [](const stFix& fix, std::size_t nOffset) { return fix.edit.nOffset < nOffset; });
    std::size_t nBefore = static_cast<std::size_t>(itAfter - fixes.begin());
    if (nBefore > 0) {
        const stEdit& last = fixes[nBefore - 1].edit;
        if (last.nOffset + last.nLength > nAt) return std::nullopt;
    }
    if (itAfter != fixes.end() && itAfter->edit.nOffset == nAt) {
        if (itAfter->edit.nLength > 0) return std::nullopt;
        ++nBefore;
    }
    return static_cast<std::size_t>(static_cast<long long>(nAt) + shifts[nBefore]);
}

}  // namespace

std::string ApplyEdits(std::string_view svScore, const std::vector<stEdit>& edits) {
    std::string strEdited;
    strEdited.reserve(svScore.size());
    std::size_t nFrom = 0;
    for (const stEdit& edit : edits) {
        strEdited.append(svScore.substr(nFrom, edit.nOffset - nFrom));
        strEdited += edit.strText;
        nFrom = edit.nOffset + edit.nLength;
    }
    strEdited.append(svScore.substr(nFrom));
    return strEdited;
}

bool LeavesTheOthers(const stCheck& check, const std::vector<stFix>& fixes, const stCheck& after) {
    std::vector<bool> fixed(check.diagnostics.size(), false);
    for (const stFix& fix : fixes) fixed.at(fix.nDiagnostic) = true;
    const std::vector<long long> shifts = Shifts(fixes);
    std::size_t nAfter = 0;
    for (std::size_t nIndex = 0; nIndex < check.diagnostics.size(); ++nIndex) {
        if (fixed[nIndex]) continue;
        const stPlacedDiagnostic& placed = check.diagnostics[nIndex];
        const std::optional<std::size_t> nMoved = MovedOffset(placed, fixes, shifts);
        if (!nMoved || nAfter >= after.diagnostics.size()) return false;
        const stPlacedDiagnostic& now = after.diagnostics[nAfter++];
        if (now.bInCustomFile != placed.bInCustomFile || now.nOffset != *nMoved ||
            now.record.kind != placed.record.kind || now.record.Text() != placed.record.Text())
            return false;
    }
    return nAfter == after.diagnostics.size();
}
