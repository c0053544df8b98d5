// One run of the program: parse the arguments, then show the help screen or
// run one conversion, and tell the caller how it went as an exit status.
#pragma once

#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "converter/origins/origintable.h"
#include "converter/records/diagnostic.h"
#include "frontend/diagnosticreport.h"
#include "frontend/tui.h"

/// Exit statuses of the program.
enum ExitStatus {
    EXIT_STATUS_OK = 0,      // converted, or help asked for
    EXIT_STATUS_FAILED = 1,  // a file, a message or a diagnostic could not be read or written,
                             // or the score has errors
    EXIT_STATUS_USAGE = 2,   // the arguments were wrong
};

/// Files held in memory, for running the program without touching the disk.
struct MemoryFiles {
    std::string_view svScore;
    /// Receives the MSD file; left as it was when the conversion fails.
    std::string* pMsd = nullptr;
    /// The custom MML file's text; without it a named custom MML file cannot
    /// be opened.
    std::optional<std::string_view> svCustomMML;
    /// Makes the MSD file one that cannot drop what it was given, like a pipe.
    bool bDirectOutput = false;
    /// With "-w", receives every diagnostic in the order it is printed, its
    /// source line included, or those that `keptDiagnostics` says.
    std::vector<stDiagnostic>* pDiagnostics = nullptr;
    stKeptRecords keptDiagnostics;
    /// With "-w", takes every diagnostic in place of `pDiagnostics` and the
    /// rendered text, for a face that keeps them its own way.
    DiagnosticSink* pSink = nullptr;
    /// With "-map", receives the source map; left as it was when the
    /// conversion fails, and without it the map is written nowhere.
    std::string* pMap = nullptr;
    /// Receives where every byte of the MSD file came from, with or without
    /// "-map"; left as it was when the conversion fails. Asking for it sends
    /// the score through the careful path, which writes the same MSD file.
    OriginTable* pOrigins = nullptr;
};

/// Runs the program on `args` (the arguments after the program name), writing
/// everything it prints to `console`. With `pMemory` the score, the MSD file
/// and the custom MML file are the ones in memory; the names in `args` then
/// appear only in messages. With "-w" the diagnostics and their summary go to
/// `*pErrors` (nowhere when it is null). Returns the exit status.
int RunProgram(const ArgV& args, std::ostream& console, const MemoryFiles* pMemory = nullptr,
               std::ostream* pErrors = nullptr);
