// Reads text one line at a time the way the converter expects it: a line ends
// at a line feed, a carriage return right before the line feed is dropped, and
// a byte 26 ends the text. Lines have no length limit.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/bytesource.h"

class LineReader {
  public:
    LineReader() = default;

    void Open(std::unique_ptr<ByteSource> pNewSource);
    void Close();
    bool IsOpen() const { return pSource != nullptr; }

    /// True while the reader is open and has met neither the end of the text
    /// nor a read error. Like a stream's good state, it turns false during the
    /// read that meets the end, so text ending in a line feed yields one more,
    /// empty, line.
    bool Good() const { return pSource != nullptr && !bEndMet; }
    /// True once a read error has ended the text early.
    bool Failed() const { return bReadError; }

    /// Replaces `strLine` with the next line.
    void ReadLine(std::string& strLine);
    /// The next line, without copying it where possible; valid until the
    /// next read.
    std::string_view ReadLineView();
    /// The whole lines that are read ahead, each with its line feed, from the
    /// next line on; empty when the next line does not end in the buffer.
    /// `Skip` then passes over the bytes taken from them.
    std::string_view PeekLines();
    /// True when the last line read ran over the end of the read buffer and
    /// was collected on the side, in `SpilledLine`.
    bool LastLineSpilled() const { return bLastSpilled; }
    /// The bytes of the last line read when it was collected on the side (a
    /// carriage return before its line feed included). The caller may take
    /// them by swapping the string; the view of that read is then gone.
    std::string& SpilledLine() { return strSpill; }
    void Skip(std::size_t nBytes) { nPos += nBytes; }

  private:
    bool Fill();

    std::unique_ptr<ByteSource> pSource;
    std::vector<char> buffer;
    std::string strSpill;  // a line that runs over the end of the buffer
    std::size_t nPos = 0;
    std::size_t nEnd = 0;
    bool bSourceDone = false;  // the source gave its last byte (or byte 26)
    bool bEndMet = false;      // a line read ran into the end of the text
    bool bReadError = false;
    bool bLastSpilled = false;
};
