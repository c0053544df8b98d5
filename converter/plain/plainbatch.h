// Channel sections of the plain path handed to a worker together: each keeps
// its header and tokens and where its MML lies, as read and, once the worker
// has been at it, through the filter chain. The sections' MML shares one
// buffer, and their filtered MML another, so that a batch of many small
// sections costs no more memory than one of a few large ones; the buffers are
// kept from batch to batch.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "converter/plain/sectiontext.h"
#include "converter/records/basictypes.h"

class PlainBatch {
  public:
    struct stSection {
        std::unique_ptr<stToken> pTokenSection;
        std::unique_ptr<TokenVector> pTokenVector;
        /// Where its MML lies in `MML()`, and its filtered MML in `Filtered()`.
        std::size_t nStart = 0;
        std::size_t nEnd = 0;
        std::size_t nFilteredStart = 0;
        std::size_t nFilteredSize = 0;
    };

    /// The MML of the sections, one after the other, upper-cased and without
    /// spaces; the last section's grows at its end while it is read.
    SectionText& MML() { return mml; }
    /// Starts a section at the end of the batch, whose MML is what is added
    /// to `MML()` from now on, until `End`.
    void Start() {
        sections.emplace_back();
        sections.back().nStart = mml.View().size();
    }
    /// Ends the section last started with its header and tokens; returns its
    /// MML.
    std::string_view End(std::unique_ptr<stToken> pTokenSection,
                         std::unique_ptr<TokenVector> pTokenVector) {
        stSection& section = sections.back();
        section.pTokenSection = std::move(pTokenSection);
        section.pTokenVector = std::move(pTokenVector);
        section.nEnd = mml.View().size();
        return mml.View().substr(section.nStart);
    }
    std::size_t Size() const { return sections.size(); }
    stSection& operator[](std::size_t nIndex) { return sections[nIndex]; }
    std::string_view MMLOf(const stSection& section) const {
        return mml.View().substr(section.nStart, section.nEnd - section.nStart);
    }
    /// The filtered MML of the sections; a buffer that only grows.
    std::string& Filtered() { return strFiltered; }
    std::string_view FilteredOf(const stSection& section) const {
        return std::string_view(strFiltered.data() + section.nFilteredStart, section.nFilteredSize);
    }
    /// A buffer for a section that takes the chain filter by filter.
    std::string& Scratch() { return strScratch; }
    /// Empties the batch; its buffers keep their memory.
    void Clear() {
        sections.clear();
        mml.Clear();
    }

  private:
    std::vector<stSection> sections;
    SectionText mml;
    std::string strFiltered;
    std::string strScratch;
};
