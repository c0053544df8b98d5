// Standard output or standard error as a buffered stream that can tell,
// once written, whether every byte given to it went out, and if not, why.
#pragma once

#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "util/platform/standardchannel.h"

class StandardStream : public std::ostream {
  public:
    /// With `bUnbuffered`, each output operation is written at its end, as
    /// standard error is.
    StandardStream(StandardChannel::Which which, bool bUnbuffered);
    ~StandardStream() override;
    StandardStream(const StandardStream&) = delete;
    StandardStream& operator=(const StandardStream&) = delete;

    /// True when some of what was given could not be written; flush first.
    bool Lost() const { return buffer.Channel().Failed(); }
    /// Why it could not, in the system's words.
    std::string Reason() const { return buffer.Channel().FailureText(); }

  private:
    class Buffer : public std::streambuf {
      public:
        explicit Buffer(StandardChannel::Which which);
        const StandardChannel& Channel() const { return channel; }

      protected:
        int_type overflow(int_type ch) override;
        std::streamsize xsputn(const char* pBytes, std::streamsize nSize) override;
        int sync() override;

      private:
        // Writes what is held; false when the channel failed.
        bool Drain();

        StandardChannel channel;
        std::vector<char> bytes;
    };

    Buffer buffer;
};
