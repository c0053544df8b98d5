// Writes the origins of an MSD file as a source map, revision 3: a JSON
// object whose mappings are written as the runs come, one segment per run,
// columns counted in bytes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "converter/records/origins.h"
#include "util/bytesink.h"
#include "util/digestsink.h"

class SourceMapWriter : public OriginSink {
  public:
    /// A map of the MSD file named `strFile`; its sources are the files
    /// named `strScoreName` and, when a run comes from it, `strCustomName`.
    /// Names are written as given. Runs from the command line are in no source: their bytes are
    /// mapped to nothing, like those the converter writes.
    SourceMapWriter(std::string strFile, std::string strScoreName, std::string strCustomName);
    ~SourceMapWriter() override;
    SourceMapWriter(const SourceMapWriter&) = delete;
    SourceMapWriter& operator=(const SourceMapWriter&) = delete;

    /// Writes the map to `pSink` from now on; runs told before are lost.
    void Open(std::unique_ptr<ByteSink> pNewSink) { pSink = std::move(pNewSink); }

    void Map(const stOriginRun& run) override;
    /// A content line: its first segment is written relative to what came
    /// before, the others were prepared relative to one another.
    void MapLine(std::size_t nMsdLine, std::size_t nMsdColumn, std::size_t nLength,
                 const stSectionOrigins& origins, bool bPrepared) override;
    bool Prepares() const override { return true; }
    bool ReadsEverySpan() const override { return false; }
    /// The segments of every span but the line's first, and the end of the last.
    void Prepare(const stOriginSpan* pBefore, const stOriginSpan* pSpans, std::size_t nSpans,
                 stSectionOrigins& origins) const override;
    void PrepareEnd(stSectionOrigins& origins) const override;

    /// Writes the end of the map, which names the MSD file's bytes by `msd`,
    /// and seals it (see `ByteSink::Seal`); false if it could not be written
    /// in full, when it is dropped and the previous output stays.
    bool Seal(const stByteDigest& msd);
    /// Makes the sealed map the output; false if it was not sealed or that
    /// fails, when the previous output stays. With `bUndoable` the previous
    /// map is kept (see `ByteSink::KeepPrevious`) until `Undo` or `Discard`.
    bool Commit(bool bUndoable = false);
    /// After an undoable Commit: puts the previous map back; false if that
    /// fails. Either way nothing is kept after it.
    bool Undo();
    /// Drops the map; the previous output stays as it was. After an undoable
    /// Commit, drops the previous map that was kept.
    void Discard();

  private:
    void Flush();
    /// Starts a segment at generated column `nColumn` (from 0) of the
    /// current line.
    void StartSegment(std::size_t nColumn);
    void AppendVlq(long long nValue);
    /// Moves to MSD line `nMsdLine`, ending the runs of the line before.
    void GoToLine(std::size_t nMsdLine);

    std::unique_ptr<ByteSink> pSink;
    std::string strScore;
    std::string strCustomFile;
    std::string strBuffer;
    bool bWriteError = false;
    bool bSealed = false;
    bool bCustomUsed = false;
    // The line being written (from 1) and, of the segments so far, the
    // values the next one is written relative to (from 0).
    std::size_t nLine = 1;
    bool bLineHasSegment = false;
    long long nLastColumn = 0;
    long long nLastSource = 0;
    long long nLastSourceLine = 0;
    long long nLastSourceColumn = 0;
    /// Where the last run of the line ended (from 1), or 0: the byte there
    /// has no origin unless a run starts at it.
    std::size_t nOpenEnd = 0;
};
