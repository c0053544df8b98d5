// The program's standard output or standard error as the platform gives it:
// written with the platform's own calls, keeping why the first write failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class StandardChannel {
  public:
    enum Which { STANDARD_OUTPUT, STANDARD_ERROR };

    /// Takes the stream as the program was started with it. Made before any
    /// file is opened: a stream that was closed is held shut, so that no file
    /// the program opens can take its place and receive its messages.
    explicit StandardChannel(Which which);
    StandardChannel(const StandardChannel&) = delete;
    StandardChannel& operator=(const StandardChannel&) = delete;

    /// Writes the `nSize` bytes at `pBytes`, all of them. After a failure
    /// nothing more is written and every call fails; a stream that was
    /// closed fails at its first write.
    bool Write(const char* pBytes, std::size_t nSize);
    bool Failed() const { return nError != 0; }
    /// Why the first failed write failed, in the system's words, without a
    /// line end or a closing full stop.
    std::string FailureText() const;

  private:
    std::intptr_t nHandle = -1;
    unsigned long nError = 0;
    /// The error of a stream that was closed, taken as the first write's.
    unsigned long nClosedError = 0;
};
