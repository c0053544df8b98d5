// Where the bytes of an MSD file came from: runs of MSD bytes, each byte of a
// run one column after the one before it in the same source line, and the
// sink a conversion tells them to, in the order of the MSD file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

/// The text an MSD byte was read from.
enum OriginSource {
    /// The score: lines and columns as -w counts them.
    ORIGIN_SOURCE_SCORE = 0,
    /// The custom MML file.
    ORIGIN_SOURCE_CUSTOM_FILE = 1,
    /// The custom MML given on the command line: line 1, columns in its text.
    ORIGIN_SOURCE_COMMAND_LINE = 2,
};

/// Where one byte came from.
struct stOrigin {
    OriginSource source = ORIGIN_SOURCE_SCORE;
    long nLine = 0;           // from 1
    std::size_t nColumn = 0;  // from 1, in bytes
};

/// Bytes `nMsdColumn` to `nMsdColumn + nLength - 1` of MSD line `nMsdLine`
/// came from column `nColumn` of line `nLine` of `source` on, one column per
/// byte. Lines and columns count from 1; columns are bytes, the line end
/// (CR LF) is not part of a line.
struct stOriginRun {
    std::size_t nMsdLine = 0;
    std::size_t nMsdColumn = 0;
    std::size_t nLength = 0;
    OriginSource source = ORIGIN_SOURCE_SCORE;
    long nLine = 0;
    std::size_t nColumn = 0;
};

/// Where a conversion that is asked for origins tells them. Every byte of the
/// MSD file that came from a source is in exactly one run; the bytes the
/// converter writes itself (remarks, channel definition lines, names, "=",
/// line ends, the end marker) are in none.
struct stOriginSpan;
struct stSectionOrigins;

class OriginSink {
  public:
    virtual ~OriginSink() = default;
    /// Takes the next run, in the order of the MSD file: by line, then column.
    virtual void Map(const stOriginRun& run) = 0;

    /// Takes the runs of the `nLength` bytes of MSD line `nMsdLine` from
    /// column `nMsdColumn` on, all from the score: the spans of `origins`,
    /// one after another, the last up to the line's end. With `bPrepared`,
    /// what `Prepare` made of them too. The default tells each run.
    virtual void MapLine(std::size_t nMsdLine, std::size_t nMsdColumn, std::size_t nLength,
                         const stSectionOrigins& origins, bool bPrepared);
    /// True when the sink has work to do on the spans of a line that may be
    /// done ahead of their turn, on any thread, by `Prepare`.
    virtual bool Prepares() const { return false; }
    /// False when, given what `Prepare` made, `MapLine` reads only the first
    /// and the last span: the others need not be kept.
    virtual bool ReadsEverySpan() const { return true; }
    /// That work on the next `nSpans` spans of a line from `pSpans`, added to
    /// what `origins` holds prepared; the first of them comes after
    /// `pBefore`, which is null for the line's first span. It must use
    /// nothing the sink changes.
    virtual void Prepare(const stOriginSpan* pBefore, const stOriginSpan* pSpans,
                         std::size_t nSpans, stSectionOrigins& origins) const {
        static_cast<void>(pBefore);
        static_cast<void>(pSpans);
        static_cast<void>(nSpans);
        static_cast<void>(origins);
    }
    /// Ends that work after the line's last span, `origins.last`.
    virtual void PrepareEnd(stSectionOrigins& origins) const { static_cast<void>(origins); }
};

/// A piece of one line of a source, for texts whose bytes are not written at
/// once: the origin of `nLength` bytes from column `nColumn` of line `nLine`.
struct stOriginSpan {
    long nLine = 0;
    std::size_t nColumn = 0;
    std::size_t nLength = 0;
};

/// The origins of a channel section's content: its spans and what the sink
/// prepared of them.
struct stSectionOrigins {
    /// Every span, when the sink reads them all; else none.
    std::vector<stOriginSpan> spans;
    /// How many spans the content has, and the first and the last of them.
    std::size_t nSpans = 0;
    stOriginSpan first;
    stOriginSpan last;
    /// What the sink prepared, in blocks of a bounded size, so that the
    /// segments of a long line grow without being copied; while preparing,
    /// only `nLastUsed` bytes of the last block are used.
    std::vector<std::string> prepared;
    std::size_t nLastUsed = 0;
    bool bPrepared = false;
    void Clear() {
        spans.clear();
        nSpans = 0;
        first = last = stOriginSpan{};
        // The first block's memory stays for the next section.
        prepared.resize(prepared.empty() ? 0 : 1);
        if (!prepared.empty()) prepared.front().clear();
        nLastUsed = 0;
        bPrepared = false;
    }
};

inline void OriginSink::MapLine(std::size_t nMsdLine, std::size_t nMsdColumn, std::size_t nLength,
                                const stSectionOrigins& origins, bool bPrepared) {
    static_cast<void>(bPrepared);
    static_cast<void>(nLength);
    for (const stOriginSpan& span : origins.spans) {
        Map(stOriginRun{nMsdLine, nMsdColumn, span.nLength, ORIGIN_SOURCE_SCORE, span.nLine,
                        span.nColumn});
        nMsdColumn += span.nLength;
    }
}

/// The origins of a text, byte after byte, as spans of one source.
struct stTextOrigin {
    OriginSource source = ORIGIN_SOURCE_SCORE;
    std::vector<stOriginSpan> spans;
};
