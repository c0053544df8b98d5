// Channel sections of the plain path handed to a worker together: each keeps
// its header and tokens, its MML as read and, once the worker has been at it,
// its MML through the filter chain. Their memory is kept from batch to batch.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "converter/plain/sectiontext.h"
#include "converter/records/basictypes.h"

class PlainBatch {
  public:
    struct stSection {
        std::unique_ptr<stToken> pTokenSection;
        std::unique_ptr<TokenVector> pTokenVector;
        /// The MML as read, upper-cased and without spaces.
        SectionText mml;
        /// The filtered MML: its first `nFiltered` bytes; the buffer only
        /// grows.
        std::string strFiltered;
        std::size_t nFiltered = 0;
    };

    /// A section added at the end, empty; its memory is one of an earlier
    /// batch's.
    stSection& Add() {
        if (nUsed == sections.size()) sections.push_back(std::make_unique<stSection>());
        stSection& section = *sections[nUsed++];
        section.mml.Clear();
        section.nFiltered = 0;
        return section;
    }
    std::size_t Size() const { return nUsed; }
    stSection& operator[](std::size_t nIndex) { return *sections[nIndex]; }
    /// Empties the batch; its sections keep their memory.
    void Clear() { nUsed = 0; }

  private:
    std::vector<std::unique_ptr<stSection>> sections;
    std::size_t nUsed = 0;
};
