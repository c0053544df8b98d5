// What the converter keeps of the interface beside its stages: the four
// option flags and Run.
#pragma once

#include "converter/core/base.h"

// Stores the option flags behind the interface's setters and getters and fixes the order of the
// two stages, which a derived class supplies.
class AbstractBase : public IBase {
  public:
    // Returns false without linking when `Compile` fails, otherwise what `Link` returns; opening
    // and closing stay with the caller.
    bool Run() override;

    void SetVerbose(bool bEnable) override { bEnableVerbose = bEnable; }
    bool GetVerbose() override { return bEnableVerbose; }
    void SetRemarks(bool bEnable) override { bEnableRemarks = bEnable; }
    bool GetRemarks() override { return bEnableRemarks; }
    void SetFindTempo(bool bEnable) override { bFindTempo = bEnable; }
    bool GetFindTempo() override { return bFindTempo; }
    void SetRemoveInstruments(bool bEnable) override { bRemoveInstruments = bEnable; }
    bool GetRemoveInstruments() override { return bRemoveInstruments; }

  private:
    // `ThreeML`'s constructor turns this and `bEnableRemarks` on.
    bool bEnableVerbose = false;
    bool bEnableRemarks = false;
    bool bFindTempo = false;
    // No constructor of `ThreeML` sets this one, so it starts from this initializer.
    bool bRemoveInstruments = false;
};
