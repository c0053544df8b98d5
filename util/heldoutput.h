// An output whose place is taken later than its commit: what a writer
// commits through it is sealed (complete and on the disk), and takes the old
// output's place only when its holder says, so that two outputs can take
// their places together.
#pragma once

#include <memory>

#include "util/bytesink.h"

class HeldOutput {
  public:
    HeldOutput() = default;
    /// Drops an output that was not placed.
    ~HeldOutput() { Drop(); }
    HeldOutput(const HeldOutput&) = delete;
    HeldOutput& operator=(const HeldOutput&) = delete;

    /// The sink to write `pInner` through. Its Commit only seals `pInner`;
    /// it must not outlive this.
    std::unique_ptr<ByteSink> Hold(std::unique_ptr<ByteSink> pInner);
    /// True once the output was committed and sealed.
    bool Sealed() const { return bSealed; }
    /// Makes the sealed output the output; false if it was not sealed or that
    /// fails, when it is dropped.
    bool Place();
    /// Drops the output; the previous one stays as it was.
    void Drop();

  private:
    class HoldingSink;

    std::unique_ptr<ByteSink> pInner;
    bool bSealed = false;
};
