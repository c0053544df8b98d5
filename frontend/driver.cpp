// The program's flow from the arguments to the exit status.
#include "frontend/driver.h"

#include <memory>
#include <optional>

#include "converter/core/threeml.h"
#include "converter/origins/sourcemapwriter.h"
#include "custommml/custommmlfile.h"
#include "frontend/diagnosticreport.h"
#include "frontend/mapnames.h"
#include "frontend/outputcheck.h"
#include "util/backgroundsink.h"

namespace {

// Tells every run to two sinks.
class TeeOriginSink : public OriginSink {
  public:
    TeeOriginSink(OriginSink& first, OriginSink& second) : first(first), second(second) {}
    void Map(const stOriginRun& run) override {
        first.Map(run);
        second.Map(run);
    }
    // The first does the preparing: the second is a table, which needs none.
    void MapLine(std::size_t nMsdLine, std::size_t nMsdColumn, std::size_t nLength,
                 const stSectionOrigins& origins, bool bPrepared) override {
        first.MapLine(nMsdLine, nMsdColumn, nLength, origins, bPrepared);
        second.MapLine(nMsdLine, nMsdColumn, nLength, origins, false);
    }
    bool Prepares() const override { return first.Prepares(); }
    bool ReadsEverySpan() const override {
        return first.ReadsEverySpan() || second.ReadsEverySpan();
    }
    void Prepare(const stOriginSpan* pBefore, const stOriginSpan* pSpans, std::size_t nSpans,
                 stSectionOrigins& origins) const override {
        first.Prepare(pBefore, pSpans, nSpans, origins);
    }
    void PrepareEnd(stSectionOrigins& origins) const override { first.PrepareEnd(origins); }

  private:
    OriginSink& first;
    OriginSink& second;
};

// The custom MML file step: a file that cannot be opened or read to its end
// is reported and the conversion goes on with what was read of it. Returns
// whether the whole file was read.
bool AddCustomMMLFile(const TUI& ui, IBase& conv, std::ostream& console, const MemoryFiles* pMemory,
                      DiagnosticSink* pSink) {
    if (!ui.HasCustomMMLFileName()) return true;
    CustomMMLFile customMMLFile(&conv);
    bool bOpened = false;
    if (pMemory == nullptr) {
        bOpened = customMMLFile.Open(ui.GetCustomMMLFileName());
    } else if (pMemory->svCustomMML.has_value()) {
        bOpened = customMMLFile.Open(std::make_unique<MemorySource>(*pMemory->svCustomMML));
    }
    if (!bOpened) {
        console << "main() - Error to open custom MML input file [" << ui.GetCustomMMLFileName()
                << "]";
        return false;
    }
    customMMLFile.ReportTo(pSink, ui.GetCustomMMLFileName());
    const bool bRead = customMMLFile.Run();
    customMMLFile.Close();
    if (!bRead) {
        console << "main() - Error to read custom MML input file [" << ui.GetCustomMMLFileName()
                << "]";
    }
    return bRead;
}

// The map and the MSD file, both complete and the MSD file sealed, take their
// places as a pair: the map is sealed too, naming the MSD file's bytes, and
// only then the two are placed, the map first, in one commit section. A
// failure before the map is placed leaves both old files. Returns whether
// both were placed.
bool PlacePair(const TUI& ui, std::ostream& console, bool bFiles, SourceMapWriter& map,
               HeldOutput& msd, const stByteDigest& msdDigest) {
    auto mapFailed = [&]() {
        msd.Drop();
        console << "main() - Error to write source map output file [" << ui.GetMapFileName() << "]";
        return false;
    };
    if (!map.Seal(msdDigest)) return mapFailed();
    std::optional<CommitSection> section;
    if (bFiles) section.emplace(ui.GetOutputFileName());
    if (!map.Commit()) return mapFailed();
    // The map in place names bytes the old MSD file does not have until the
    // new one follows it.
    const bool bPlaced = msd.Place();
    if (!bPlaced || (section.has_value() && !section->Finish())) {
        console << "MML.Close() - Error to write MSD output file [" << ui.GetOutputFileName()
                << "]";
        return false;
    }
    return true;
}

// The conversion itself, reporting to `pSink` when it is given.
int Convert(const TUI& ui, std::ostream& console, const MemoryFiles* pMemory,
            DiagnosticSink* pSink) {
    if (pMemory == nullptr && !OutputsAllowed(ui, console)) return EXIT_STATUS_FAILED;
    auto pThreeML =
        std::make_unique<ThreeML>(ui.GetInputFileName(), ui.GetOutputFileName(), console);
    if (pMemory != nullptr) {
        pThreeML->UseStreams(std::make_unique<MemorySource>(pMemory->svScore),
                             std::make_unique<MemorySink>(*pMemory->pMsd, !pMemory->bDirectOutput));
    }
    pThreeML->ReportTo(pSink);
    // With a map, the MSD file waits for it, sealed, to take its place.
    HeldOutput heldMsd;
    stByteDigest msdDigest;

    // The origins go to the source map, to the caller's table, or to both;
    // the table is filled in full before it replaces the caller's.
    const bool bMapFile = ui.GetMap() && (pMemory == nullptr || pMemory->pMap != nullptr);
    std::unique_ptr<SourceMapWriter> pMapWriter;
    if (bMapFile) {
        pMapWriter = std::make_unique<SourceMapWriter>(
            MapFileField(ui.GetOutputFileName()),
            MapSourceName(ui.GetMapFileName(), ui.GetInputFileName()),
            MapSourceName(ui.GetMapFileName(), ui.GetCustomMMLFileName()));
        pThreeML->HoldOutput(&heldMsd, &msdDigest);
    }
    OriginTable origins;
    OriginTable* const pOrigins =
        pMemory != nullptr && pMemory->pOrigins != nullptr ? &origins : nullptr;
    std::unique_ptr<TeeOriginSink> pTee;
    if (pMapWriter != nullptr && pOrigins != nullptr)
        pTee = std::make_unique<TeeOriginSink>(*pMapWriter, *pOrigins);
    if (pTee != nullptr) {
        pThreeML->MapTo(pTee.get());
    } else if (pMapWriter != nullptr) {
        pThreeML->MapTo(pMapWriter.get());
    } else {
        pThreeML->MapTo(pOrigins);
    }
    ThreeML& threeML = *pThreeML;
    const std::unique_ptr<IBase> pConv = std::move(pThreeML);

    bool bSucceeded = true;
    if (ui.HasCustomMML())
        pConv->AddCustomMMLAt(ui.GetCustomMML(), -1, ORIGIN_SOURCE_COMMAND_LINE, 1, 1);
    if (!AddCustomMMLFile(ui, *pConv, console, pMemory, pSink)) bSucceeded = false;

    pConv->SetFindTempo(ui.GetFindTempo());
    pConv->SetVerbose(ui.GetVerbose());
    pConv->SetRemarks(ui.GetRemarks());
    pConv->SetRemoveInstruments(ui.GetRemoveInstruments());

    if (!pConv->Open()) return EXIT_STATUS_FAILED;
    if (pMapWriter != nullptr) {
        // Like the MSD file: created before any work, replacing the old map
        // only once complete, and never the score.
        if (pMemory != nullptr) {
            pMapWriter->Open(std::make_unique<MemorySink>(*pMemory->pMap));
        } else {
            FileSink::OpenError error = FileSink::OpenError::NONE;
            std::unique_ptr<FileSink> pMapSink =
                FileSink::Open(ui.GetMapFileName(), threeML.InputIdentity(), error);
            if (pMapSink == nullptr) {
                console << "main() - Error to open source map output file [" << ui.GetMapFileName()
                        << "]";
                return EXIT_STATUS_FAILED;
            }
            // Its bytes, about twice the MSD file's, are written on a thread
            // of their own while the conversion goes on, as the MSD file's are.
            pMapWriter->Open(WrittenInBackground(std::move(pMapSink)));
        }
    }
    const bool bConverted = pConv->Run();
    // The map follows a complete MSD file, and only it: also one written
    // after a custom MML file that could not be read to its end.
    bool bMsdWritten = pConv->Close() && bConverted;
    if (pMapWriter != nullptr) {
        if (!bMsdWritten) {
            pMapWriter->Discard();
            heldMsd.Drop();
        } else {
            bMsdWritten =
                PlacePair(ui, console, pMemory == nullptr, *pMapWriter, heldMsd, msdDigest);
        }
    }
    if (!bMsdWritten) bSucceeded = false;
    if (bMsdWritten && pOrigins != nullptr) *pMemory->pOrigins = std::move(origins);
    return bSucceeded ? EXIT_STATUS_OK : EXIT_STATUS_FAILED;
}

}  // namespace

int RunProgram(const ArgV& args, std::ostream& console, const MemoryFiles* pMemory,
               std::ostream* pErrors) {
    if (args.empty()) {
        TUI::ShowHelp(console);
        return EXIT_STATUS_OK;
    }
    const auto pUI = std::make_unique<TUI>(args);
    if (pUI->HasInvalidArguments() || pUI->GetHelp()) {
        TUI::ShowHelp(console);
        if (pUI->HasInvalidArguments()) console << pUI->GetLastError();
        return pUI->GetHelp() ? EXIT_STATUS_OK : EXIT_STATUS_USAGE;
    }
    TUI::ShowHeader(console);

    if (!pUI->GetWarnings()) return Convert(*pUI, console, pMemory, nullptr);
    if (pMemory != nullptr && pMemory->pSink != nullptr)
        return Convert(*pUI, console, pMemory, pMemory->pSink);
    // Rendered ahead of their turn on the converter's threads, unless the
    // diagnostics share their stream with the messages of the conversion.
    DiagnosticReport report(pErrors, pMemory != nullptr ? pMemory->pDiagnostics : nullptr,
                            pErrors != &console,
                            pMemory != nullptr ? pMemory->keptDiagnostics : stKeptRecords{});
    const int nStatus = Convert(*pUI, console, pMemory, &report);
    report.Finish();
    return nStatus;
}
