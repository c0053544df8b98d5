// Looking up the origins of an MSD file: runs are in the order of the file,
// so a place is found by a binary search.
#include "converter/origins/origintable.h"

#include <algorithm>

std::optional<stOrigin> OriginTable::At(std::size_t nMsdLine, std::size_t nMsdColumn) const {
    // The first run that starts after the place; the one before it may hold it.
    const auto itAfter = std::upper_bound(
        runs.begin(), runs.end(), std::make_pair(nMsdLine, nMsdColumn),
        [](const std::pair<std::size_t, std::size_t>& place, const stOriginRun& run) {
            return place.first != run.nMsdLine ? place.first < run.nMsdLine
                                               : place.second < run.nMsdColumn;
        });
    if (itAfter == runs.begin()) return std::nullopt;
    const stOriginRun& run = *(itAfter - 1);
    if (run.nMsdLine != nMsdLine || nMsdColumn >= run.nMsdColumn + run.nLength) return std::nullopt;
    return stOrigin{run.source, run.nLine, run.nColumn + (nMsdColumn - run.nMsdColumn)};
}

std::vector<stOriginRun> OriginTable::From(OriginSource source, long nLine,
                                           std::size_t nFirstColumn,
                                           std::size_t nLastColumn) const {
    std::vector<stOriginRun> found;
    for (const stOriginRun& run : runs) {
        if (run.source != source || run.nLine != nLine) continue;
        const std::size_t nStart = std::max(run.nColumn, nFirstColumn);
        const std::size_t nEnd = std::min(run.nColumn + run.nLength - 1, nLastColumn);
        if (nStart > nEnd) continue;
        stOriginRun piece = run;
        piece.nMsdColumn = run.nMsdColumn + (nStart - run.nColumn);
        piece.nLength = nEnd - nStart + 1;
        piece.nColumn = nStart;
        found.push_back(piece);
    }
    return found;
}
