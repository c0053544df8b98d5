// The program's flow from the arguments to the exit status.
#include "frontend/driver.h"

#include <memory>
#include <optional>

#include "frontend/diagnosticreport.h"

// Turns the program's arguments into one conversion and its exit status. RunProgram parses them
// with TUI, answers empty, wrong or help arguments itself, and otherwise has RequestOfArguments
// lay the parsed options over a copy of the caller's request before running it.
ConversionRequest RequestOfArguments(const TUI& ui, const ConversionRequest& where) {
    ConversionRequest request = where;
    request.options.bFindTempo = ui.GetFindTempo();
    request.options.bVerbose = ui.GetVerbose();
    request.options.bRemarks = ui.GetRemarks();
    request.options.bRemoveInstruments = ui.GetRemoveInstruments();
    request.options.strCustomMML = ui.GetCustomMML();
    request.options.strCustomMMLFileName = ui.GetCustomMMLFileName();
    request.strInputFileName = ui.GetInputFileName();
    request.strOutputFileName = ui.GetOutputFileName();
    request.bMap = ui.GetMap();
    if (!ui.GetWarnings()) request.pDiagnostics = nullptr;
    return request;
}

int RunProgram(const ArgV& args, std::ostream& console, std::ostream* pErrors,
               const ConversionRequest& where) {
    if (args.empty()) {
        TUI::ShowHelp(console);
        return EXIT_STATUS_OK;
    }
    const auto pUI = std::make_unique<TUI>(args);
    if (pUI->HasInvalidArguments() || pUI->GetHelp()) {
        TUI::ShowHelp(console);
        if (pUI->HasInvalidArguments()) console << pUI->GetLastError();
        // Help outranks the error in the status: "-h" alone also lacks an input name, so the error
        // text is printed, yet the run counts as OK.
        return pUI->GetHelp() ? EXIT_STATUS_OK : EXIT_STATUS_USAGE;
    }
    ConversionRequest request = RequestOfArguments(*pUI, where);
    // Rendered ahead of their turn on the converter's threads, unless the
    // diagnostics share their stream with the messages of the conversion.
    std::optional<DiagnosticReport> report;
    // The sink is also null without "-w", so the option is tested too. The report is declared
    // outside this branch because the request keeps a pointer to it during the conversion.
    if (pUI->GetWarnings() && request.pDiagnostics == nullptr)
        request.pDiagnostics = &report.emplace(pErrors, nullptr, pErrors != &console);
    return RunConversion(request, console);
}
