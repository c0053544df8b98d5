// The origins of an MSD file kept in memory, for faces that look them up one
// place at a time: from an MSD place to its origin and from a piece of a
// source line to the MSD bytes it became.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "converter/records/origins.h"

class OriginTable : public OriginSink {
  public:
    void Map(const stOriginRun& run) override { runs.push_back(run); }

    /// Every run, in the order of the MSD file.
    const std::vector<stOriginRun>& Runs() const { return runs; }
    void Clear() { runs.clear(); }

    /// Where byte `nMsdColumn` of MSD line `nMsdLine` (both from 1) came
    /// from; nothing for a byte the converter wrote itself or one past the
    /// end of its line.
    std::optional<stOrigin> At(std::size_t nMsdLine, std::size_t nMsdColumn) const;

    /// The MSD bytes that came from columns `nFirstColumn` to `nLastColumn`
    /// of line `nLine` of `source`, as runs cut to that piece, in the order
    /// of the MSD file.
    std::vector<stOriginRun> From(OriginSource source, long nLine, std::size_t nFirstColumn,
                                  std::size_t nLastColumn) const;

  private:
    std::vector<stOriginRun> runs;
};
