// The MML of the section being read, grown in place as its lines arrive.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

class SectionText {
  public:
    /// Room for `nBytes` more bytes and 16 of scratch after them; returns
    /// where they go. Pass the end of what was written to `Commit`.
    char* Reserve(std::size_t nBytes) {
        const std::size_t nNeeded = nSize + nBytes + 16;
        // The buffer only grows, and by doubling, so that filling it with
        // zeros on growth costs little over a whole score.
        if (strBuffer.size() < nNeeded) strBuffer.resize(std::max(nNeeded, 2 * strBuffer.size()));
        return &strBuffer[nSize];
    }
    void Commit(const char* pEnd) { nSize = static_cast<std::size_t>(pEnd - strBuffer.data()); }

    std::string_view View() const { return std::string_view(strBuffer.data(), nSize); }
    /// Empties the text; the buffer keeps its memory for the next section.
    void Clear() { nSize = 0; }
    /// Hands the text over to `strText` without copying it, taking the
    /// memory of what `strText` held for the next section; the text is empty.
    void MoveInto(std::string& strText) {
        strBuffer.resize(nSize);
        strBuffer.swap(strText);
        nSize = 0;
    }

  private:
    std::string strBuffer;
    std::size_t nSize = 0;
};
