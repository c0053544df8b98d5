// Buffered text output with the MSD line break: every "\n" written reaches the
// sink as CR LF and every other byte is written unchanged, on every platform.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/bytesink.h"

class TextWriter {
  public:
    TextWriter() = default;

    void Open(std::unique_ptr<ByteSink> pNewSink);
    bool IsOpen() const { return pSink != nullptr; }

    TextWriter& operator<<(std::string_view svText);
    TextWriter& operator<<(char chChar);
    /// Writes `svText`, which holds no line feed, unchanged: no byte of it
    /// needs looking at.
    void WriteWithoutLineFeeds(std::string_view svText);

    /// True when what is written can still be dropped by `Close`.
    bool Discardable() const { return pSink != nullptr && pSink->Discardable(); }

    /// The number, from 1, of the line the next byte written goes to.
    std::size_t Line() const { return nLineFeeds + 1; }

    /// Marks the text as complete: only a finished text replaces the output.
    void Finish() { bFinished = true; }

    /// Closes the sink, keeping the text if it was finished and every byte
    /// was written, dropping it otherwise. False if a finished text could not
    /// be written in full.
    bool Close();

  private:
    void Flush();

    std::unique_ptr<ByteSink> pSink;
    std::vector<char> buffer;
    std::size_t nUsed = 0;
    std::size_t nLineFeeds = 0;
    bool bFinished = false;
    bool bWriteError = false;
};
