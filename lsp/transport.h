// The framing of the protocol's messages on a byte stream: headers ending in
// an empty line, "Content-Length" giving the body's size in bytes. Framing
// only: what the body says is the dispatcher's business.
#pragma once

#include <cstddef>
#include <istream>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

/// Reads one framed message after another. A frame whose headers cannot be
/// read is reported and passed over: the reader then looks for the next line
/// that starts a header block.
class MessageReader {
  public:
    /// The largest body taken: a bigger one is passed over, not stored.
    static constexpr std::size_t kMostBodyBytes = std::size_t{256} << 20;

    /// The longest header line kept: the rest of a longer one is read and
    /// dropped, and its frame is bad.
    static constexpr std::size_t kMostHeaderBytes = 4096;

    enum class Status { MESSAGE, BAD_FRAME, END };

    explicit MessageReader(std::istream& input) : in(input) {}

    /// The next message's body in `strBody`; for a bad frame, what is wrong
    /// with it in `strProblem`; END once the input is closed.
    Status Next(std::string& strBody, std::string& strProblem);

  private:
    /// One header line without its line end; false at the end of the input.
    /// Of a line above kMostHeaderBytes only the first ones are kept and
    /// `bLong` is set.
    bool ReadHeaderLine(std::string& strLine, bool& bLong);
    /// One line, of which only the last kMostHeaderBytes are kept (where a
    /// body without a line end runs into the next frame's header); false at
    /// the end of the input.
    bool ReadLineTail(std::string& strLine);
    /// Whether `strLine` (or, for a long line, its last bytes) holds a
    /// Content-Length header after its start; the line from there on is
    /// then the next header line read.
    bool ResyncInside(const std::string& strLine, bool bLong);

    std::istream& in;
    /// A header line already read while looking for the next frame.
    std::string strPending;
    bool bPending = false;
    /// The last bytes of the header line read last, when it was too long.
    std::string strLongTail;
};

/// Writes framed messages; safe to use from several threads.
class MessageWriter {
  public:
    explicit MessageWriter(std::ostream& output) : out(output) {}
    void Write(std::string_view svBody);

  private:
    std::ostream& out;
    std::mutex mutex;
};
