// The changes of the reporting chain, held in a few bytes each: a section
// that changes at every few bytes holds millions of them until it is filed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "converter/records/diagnostic.h"

/// One change of the chain, at a byte of the text it was given.
struct stChange {
    std::size_t nPos;
    DiagnosticKind kind;
    /// Of an octave-down run, how many "<" it held; of a volume, whether it
    /// was above 15.
    std::size_t nCount;
    /// How many bytes of the text, from `nPos`, hold what the change is about.
    std::size_t nSpan;
    /// What was written and what it became, without the spaces earlier
    /// filters wrote.
    char szWritten[8];
    char szBecame[8];
};

/// The changes in the order they were added. Each is stored as its kind, the
/// distance from the change before it and only the fields it uses; the
/// changes are kept in runs of rising positions, one for each filter, which
/// can be walked together in the order of the text.
class ChangeList {
  public:
    void push_back(const stChange& change);
    void clear();
    std::size_t size() const { return nCount; }
    bool empty() const { return nCount == 0; }

    /// A walk through the changes in the order they were added.
    class const_iterator {
      public:
        using iterator_category = std::input_iterator_tag;
        using value_type = stChange;
        using difference_type = std::ptrdiff_t;
        using pointer = const stChange*;
        using reference = const stChange&;

        const stChange& operator*() const { return change; }
        const stChange* operator->() const { return &change; }
        const_iterator& operator++();
        bool operator==(const const_iterator& other) const { return nOffset == other.nOffset; }
        bool operator!=(const const_iterator& other) const { return nOffset != other.nOffset; }

      private:
        friend class ChangeList;
        const_iterator(const ChangeList& list, std::size_t nStart);
        void Decode();

        const ChangeList* pList;
        std::size_t nOffset;  // of the current change, or the end
        std::size_t nNext;    // of the change after it
        std::size_t nRun;     // the run the current change is in
        stChange change{};
    };
    const_iterator begin() const { return const_iterator(*this, 0); }
    const_iterator end() const { return const_iterator(*this, nUsed); }

    /// A walk through the changes by position; of two at the same position,
    /// the one added first comes first.
    class Merge {
      public:
        explicit Merge(const ChangeList& changes);
        /// False when every change has been given.
        bool Next(stChange& change);

      private:
        struct stHead {
            std::size_t nOffset;  // of the change after `change`
            std::size_t nEnd;
            bool bHas;
            stChange change;
        };
        const ChangeList& list;
        std::vector<stHead> heads;
    };

  private:
    /// Reads the change at `nOffset`, whose run's previous change stood at
    /// `nPrevious`, into `change`; returns the offset after it.
    std::size_t Decode(std::size_t nOffset, std::size_t nPrevious, stChange& change) const;

    /// The records, in the first `nUsed` bytes; the buffer keeps its memory
    /// from section to section.
    std::vector<std::uint8_t> bytes;
    std::size_t nUsed = 0;
    /// Where each run starts in `bytes`.
    std::vector<std::size_t> runs;
    std::size_t nCount = 0;
    std::size_t nLastPos = 0;
};
