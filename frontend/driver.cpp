// The program's flow from the arguments to the exit status.
#include "frontend/driver.h"

#include <memory>

#include "converter/threeml.h"
#include "custommml/custommmlfile.h"

namespace {

// The custom MML file step: a file that cannot be opened is reported and the
// conversion goes on without it. Returns whether the file was read.
bool AddCustomMMLFile(const TUI& ui, IBase& conv, std::ostream& console,
                      const MemoryFiles* pMemory) {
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
    customMMLFile.Run();
    customMMLFile.Close();
    return true;
}

}  // namespace

int RunProgram(const ArgV& args, std::ostream& console, const MemoryFiles* pMemory) {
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

    std::unique_ptr<IBase> pConv = [&]() {
        auto pThreeML =
            std::make_unique<ThreeML>(pUI->GetInputFileName(), pUI->GetOutputFileName(), console);
        if (pMemory != nullptr) {
            pThreeML->UseStreams(
                std::make_unique<MemorySource>(pMemory->svScore),
                std::make_unique<MemorySink>(*pMemory->pMsd, !pMemory->bDirectOutput));
        }
        return std::unique_ptr<IBase>(std::move(pThreeML));
    }();

    bool bSucceeded = true;
    if (pUI->HasCustomMML()) pConv->AddCustomMML(pUI->GetCustomMML(), -1);
    if (!AddCustomMMLFile(*pUI, *pConv, console, pMemory)) bSucceeded = false;

    pConv->SetFindTempo(pUI->GetFindTempo());
    pConv->SetVerbose(pUI->GetVerbose());
    pConv->SetRemarks(pUI->GetRemarks());
    pConv->SetRemoveInstruments(pUI->GetRemoveInstruments());

    if (!pConv->Open()) return EXIT_STATUS_FAILED;
    if (!pConv->Run()) bSucceeded = false;
    if (!pConv->Close()) bSucceeded = false;
    return bSucceeded ? EXIT_STATUS_OK : EXIT_STATUS_FAILED;
}
