// The program's flow from the arguments to the exit status.
#include "frontend/driver.h"

#include <memory>

#include "converter/threeml.h"
#include "custommml/custommmlfile.h"
#include "frontend/diagnosticreport.h"

namespace {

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

// The conversion itself, reporting to `pSink` when it is given.
int Convert(const TUI& ui, std::ostream& console, const MemoryFiles* pMemory,
            DiagnosticSink* pSink) {
    std::unique_ptr<IBase> pConv = [&]() {
        auto pThreeML =
            std::make_unique<ThreeML>(ui.GetInputFileName(), ui.GetOutputFileName(), console);
        if (pMemory != nullptr) {
            pThreeML->UseStreams(
                std::make_unique<MemorySource>(pMemory->svScore),
                std::make_unique<MemorySink>(*pMemory->pMsd, !pMemory->bDirectOutput));
        }
        pThreeML->ReportTo(pSink);
        return std::unique_ptr<IBase>(std::move(pThreeML));
    }();

    bool bSucceeded = true;
    if (ui.HasCustomMML()) pConv->AddCustomMML(ui.GetCustomMML(), -1);
    if (!AddCustomMMLFile(ui, *pConv, console, pMemory, pSink)) bSucceeded = false;

    pConv->SetFindTempo(ui.GetFindTempo());
    pConv->SetVerbose(ui.GetVerbose());
    pConv->SetRemarks(ui.GetRemarks());
    pConv->SetRemoveInstruments(ui.GetRemoveInstruments());

    if (!pConv->Open()) return EXIT_STATUS_FAILED;
    if (!pConv->Run()) bSucceeded = false;
    if (!pConv->Close()) bSucceeded = false;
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
    // Rendered ahead of their turn on the converter's threads, unless the
    // diagnostics share their stream with the messages of the conversion.
    DiagnosticReport report(pErrors, pMemory != nullptr ? pMemory->pDiagnostics : nullptr,
                            pErrors != &console);
    const int nStatus = Convert(*pUI, console, pMemory, &report);
    report.Finish();
    return nStatus;
}
