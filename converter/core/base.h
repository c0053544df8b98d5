// The converter interface: open the files, run, close, the four option flags
// and the custom MML store. The custom MML reader reaches the converter only
// through it; a conversion (conversion/), which also asks for diagnostics and
// origins, and the readers of a score's outline use `ThreeML` itself.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "converter/records/origins.h"

class IBase {
  public:
    virtual ~IBase() = default;

    virtual bool Open() = 0;
    virtual bool Close() = 0;
    /// The compile stage, then the link stage if compiling succeeded.
    virtual bool Run() = 0;

    virtual void SetVerbose(bool bEnable) = 0;
    virtual bool GetVerbose() = 0;
    virtual void SetRemarks(bool bEnable) = 0;
    virtual bool GetRemarks() = 0;
    virtual void SetFindTempo(bool bEnable) = 0;
    virtual bool GetFindTempo() = 0;
    virtual void SetRemoveInstruments(bool bEnable) = 0;
    virtual bool GetRemoveInstruments() = 0;

    /// Puts `strCustomMML` at the beginning of channel `nChannel` (1 to 17),
    /// or of every channel but FMR when `nChannel` is -1.
    virtual void AddCustomMML(std::string strCustomMML, int nChannel) = 0;
    /// `AddCustomMML` for a text read from column `nColumn` of line `nLine`
    /// of `source`, one column per byte: where the bytes of its definition
    /// come from when origins are asked for.
    virtual void AddCustomMMLAt(std::string strCustomMML, int nChannel, OriginSource source,
                                long nLine, std::size_t nColumn) {
        static_cast<void>(source);
        static_cast<void>(nLine);
        static_cast<void>(nColumn);
        AddCustomMML(std::move(strCustomMML), nChannel);
    }
    virtual void RemovelAllCustomMML() = 0;

  protected:
    virtual bool Compile() = 0;
    virtual bool Link() = 0;
};
