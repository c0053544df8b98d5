// The held output and the sink its writer sees.
#include "util/heldoutput.h"

// Splits a commit in two: the writer's sink only seals the inner sink, and Place commits it later.
// Both sides work on the inner sink and sealed flag of one HeldOutput, so after Drop or Place the
// writer's writes fail.
class HeldOutput::HoldingSink : public ByteSink {
  public:
    explicit HoldingSink(HeldOutput& output) : held(output) {}
    bool Write(const char* pData, std::size_t nSize) override {
        return held.pInner != nullptr && held.pInner->Write(pData, nSize);
    }
    bool Seal() override {
        held.bSealed = held.pInner != nullptr && held.pInner->Seal();
        // A failed seal discards the inner sink at once, so a later Place returns false.
        if (!held.bSealed) held.Drop();
        return held.bSealed;
    }
    bool Commit() override { return Seal(); }
    void Discard() override { held.Drop(); }
    bool Discardable() const override {
        return held.pInner == nullptr || held.pInner->Discardable();
    }

  private:
    HeldOutput& held;
};

std::unique_ptr<ByteSink> HeldOutput::Hold(std::unique_ptr<ByteSink> pNewInner) {
    // Discards an output still held and clears its sealed flag before the new one moves in.
    Drop();
    pInner = std::move(pNewInner);
    return std::make_unique<HoldingSink>(*this);
}

bool HeldOutput::Place() {
    if (pInner == nullptr || !bSealed) {
        Drop();
        return false;
    }
    const bool bPlaced = pInner->Commit();
    if (!bPlaced) pInner->Discard();
    pInner.reset();
    bSealed = false;
    return bPlaced;
}

void HeldOutput::Drop() {
    if (pInner != nullptr) pInner->Discard();
    pInner.reset();
    bSealed = false;
}
