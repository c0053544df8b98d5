// One channel section as the careful path reads it: its MML with where each
// byte was written and the notes taken of its lines; filed, its MML through
// the filter chain and every diagnostic of it in the order of the file, each
// worded as it is told. Filing and telling need nothing but the section
// itself, so that sections can be filed on other threads while the score is
// read on.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "converter/careful/reportingchain.h"
#include "converter/careful/tracedtext.h"
#include "converter/records/basictypes.h"
#include "converter/records/diagnostic.h"
#include "converter/records/diagnosticsink.h"

class TracedSection {
  public:
    /// The channel sections that play: FM1 to FM9 and the first eight of PSG
    /// and SCC.
    static constexpr int kPlayedChannels = 17;

    /// Empties the section, keeping its memory, for channel section number
    /// `nSectionNumber` (from 1) with its own token and data tokens; with
    /// `pOriginSink`, filing also finds the origin of every byte it keeps,
    /// and does what that sink prepares of them; without `bKeepDiagnostics`
    /// it keeps no diagnostic.
    void Start(std::unique_ptr<stToken> pSectionToken, std::unique_ptr<TokenVector> pDataTokens,
               int nSectionNumber, bool bWithoutInstruments,
               const OriginSink* pOriginSink = nullptr, bool bKeepDiagnostics = true);
    /// The MML as read, with its origins.
    TracedText& Traced() { return traced; }
    /// Takes note of a line: a diagnostic of `kind` at column `nColumn` of
    /// line `nLine`, which is kept line `nLineIndex`. Notes come in line order.
    void Note(long nLine, std::size_t nColumn, DiagnosticKind kind, std::size_t nLineIndex);

    /// Runs the reporting chain over the MML and puts its changes and the
    /// notes in the order of the file: by line, then column, then kind.
    void File();
    /// Instead of `File`, for a section that a read error cut short: keeps
    /// only the notes on its header, which were told before its body was read.
    void FileHeaderOnly();

    /// After `File`: how many diagnostics the section has.
    std::size_t Diagnostics() const {
        return bChangesInOrder ? pending.size() + changes.size() : pending.size();
    }
    /// Tells `sink` the next of the diagnostics, at most `nMost` of them,
    /// through `diagnostic`, whose file name is set; returns how many it told.
    std::size_t Tell(DiagnosticSink& sink, stDiagnostic& diagnostic, std::size_t nMost);

    /// After `File`: the MML through the chain, without spaces.
    std::string& Filtered() { return strFiltered; }
    /// After `File` with origins asked for: where each byte of `Filtered`
    /// came from, in its order.
    stSectionOrigins& Origins() { return origins; }
    std::unique_ptr<stToken> TakeTokenSection() { return std::move(pTokenSection); }
    std::unique_ptr<TokenVector> TakeTokenVector() { return std::move(pTokenVector); }

  private:
    // A diagnostic of the section: a note on a line, or a change of the chain.
    struct stPending {
        long nLine;
        std::size_t nColumn;
        DiagnosticKind kind;
        std::size_t nLineIndex;  // the kept line it points into
        std::size_t nChange;     // in `changes`, or npos for a note
        std::size_t nLength;     // bytes of the line; 0 for a note
    };

    /// Puts the notes and the changes in the order of the file in `pending`,
    /// for changes that are not in that order by position.
    void OrderPending();
    /// Moves `next` to the next change by position, with its origin.
    void NextChange();
    /// How many bytes of its line `change` is about, from its `origin`,
    /// which `lastCursor` has been moved to.
    std::size_t Length(const stChange& change, const TracedText::stOrigin& origin,
                       TracedText::stCursor lastCursor) const;

    std::unique_ptr<stToken> pTokenSection;
    std::unique_ptr<TokenVector> pTokenVector;
    int nNumber = 0;
    bool bRemoveInstruments = false;
    const OriginSink* pOrigins = nullptr;
    bool bDiagnostics = true;
    TracedText traced;
    /// The notes as they are taken. After filing, the changes are merged with
    /// them as they are told, by position, which is the order of the file but
    /// where a remark line gives its text twice: then `pending` holds every
    /// diagnostic in order.
    std::vector<stPending> pending;
    std::size_t nTold = 0;
    ChangeList changes;
    bool bChangesInOrder = true;
    /// Telling the changes by position: the next note, the walk through the
    /// changes and the next change with its origin.
    std::size_t nNextNote = 0;
    std::unique_ptr<ChangeList::Merge> pMerge;
    TracedText::stCursor cursor;
    bool bHasNext = false;
    stChange nextChange{};
    stPending next{};
    /// Only for changes out of the file's order: the changes unpacked, and
    /// the changes by position (the position and the change).
    std::vector<stChange> unpacked;
    std::vector<std::pair<std::size_t, std::size_t>> order;
    std::string strFiltered;
    /// The length of the text through the chain, before its spaces go.
    std::size_t nTextSize = 0;
    RewriteList rewrites;
    stSectionOrigins origins;
};
