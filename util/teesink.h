// A sink that hands every byte to two sinks, in the same order: an output
// and, beside it, a sink that works on the same bytes (their digest).
#pragma once

#include <memory>

#include "util/bytesink.h"

class TeeSink : public ByteSink {
  public:
    /// `pOutputSink` is the output; `pBesideSink` sees the same bytes and is sealed
    /// and committed before it.
    TeeSink(std::unique_ptr<ByteSink> pOutputSink, std::unique_ptr<ByteSink> pBesideSink)
        : pOutput(std::move(pOutputSink)), pBeside(std::move(pBesideSink)) {}

    bool Write(const char* pData, std::size_t nSize) override {
        const bool bBeside = pBeside->Write(pData, nSize);
        return pOutput->Write(pData, nSize) && bBeside;
    }
    bool Seal() override {
        const bool bBeside = pBeside->Seal();
        return pOutput->Seal() && bBeside;
    }
    bool Commit() override { return pBeside->Commit() && pOutput->Commit(); }
    void Discard() override {
        pBeside->Discard();
        pOutput->Discard();
    }
    bool Discardable() const override { return pOutput->Discardable(); }

  private:
    std::unique_ptr<ByteSink> pOutput;
    std::unique_ptr<ByteSink> pBeside;
};
