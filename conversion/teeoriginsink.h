// Tells every origin run to two sinks: the source map and a face's table.
#pragma once

#include "converter/records/origins.h"

class TeeOriginSink : public OriginSink {
  public:
    TeeOriginSink(OriginSink& firstSink, OriginSink& secondSink)
        : first(firstSink), second(secondSink) {}
    void Map(const stOriginRun& run) override {
        first.Map(run);
        second.Map(run);
    }
    // The first does the preparing: the second is a table, which needs none.
    void MapLine(std::size_t nMsdLine, std::size_t nMsdColumn, std::size_t nLength,
                 const stSectionOrigins& origins, bool bPrepared) override {
        first.MapLine(nMsdLine, nMsdColumn, nLength, origins, bPrepared);
        second.MapLine(nMsdLine, nMsdColumn, nLength, origins, false);
    }
    bool Prepares() const override { return first.Prepares(); }
    bool ReadsEverySpan() const override {
        return first.ReadsEverySpan() || second.ReadsEverySpan();
    }
    void Prepare(const stOriginSpan* pBefore, const stOriginSpan* pSpans, std::size_t nSpans,
                 stSectionOrigins& origins) const override {
        first.Prepare(pBefore, pSpans, nSpans, origins);
    }
    void PrepareEnd(stSectionOrigins& origins) const override { first.PrepareEnd(origins); }

  private:
    OriginSink& first;
    OriginSink& second;
};
