// libFuzzer target: one whole conversion on in-memory files. The fuzz input
// chooses the options, the "-ac" text, the custom MML file and the score.
// The same conversion with "-w" toggled must write the same MSD file and
// standard output and end with the same status, and its diagnostics must
// point at the bytes they are about, in the order of the files.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "conversion/memorystore.h"
#include "converter/origins/origintable.h"
#include "frontend/diagnosticreport.h"
#include "frontend/driver.h"

namespace {

// Every line break of an MSD file is CR LF and a complete file ends with an
// empty line and the byte 26.
void CheckMsd(const std::string& strMsd) {
    for (std::string::size_type nPos = strMsd.find('\n'); nPos != std::string::npos;
         nPos = strMsd.find('\n', nPos + 1)) {
        if (nPos == 0 || strMsd[nPos - 1] != '\r') __builtin_trap();
    }
    if (strMsd.size() < 5 || strMsd.compare(strMsd.size() - 5, 5, "\r\n\r\n\x1a") != 0) {
        __builtin_trap();
    }
}

// The byte a diagnostic of each kind points at, or 0 for any byte.
char PointedByte(DiagnosticKind kind) {
    switch (kind) {
        case DIAGNOSTIC_KIND_SECTION:
        case DIAGNOSTIC_KIND_UNPLAYED:
            return '[';
        case DIAGNOSTIC_KIND_BLOCK_REMARK:
            return '/';
        case DIAGNOSTIC_KIND_TIE:
        case DIAGNOSTIC_KIND_JOIN:
            return '&';
        case DIAGNOSTIC_KIND_LENGTH_DOT:
            return '.';
        case DIAGNOSTIC_KIND_OCTAVE:
            return '<';
        case DIAGNOSTIC_KIND_TILDE:
            return '~';
        case DIAGNOSTIC_KIND_VOLUME:
            return 'V';
        case DIAGNOSTIC_KIND_INSTRUMENT:
            return '@';
        default:
            return 0;
    }
}

void CheckDiagnostics(const std::vector<stDiagnostic>& diagnostics, const std::string& strErrors) {
    // Custom MML file first, by line; then the score by place and kind; the
    // file-level tempo warning last.
    int nStage = 0;
    std::tuple<long, long, int> last{0, 0, -1};
    for (const stDiagnostic& diagnostic : diagnostics) {
        const int nDiagnosticStage = diagnostic.strFile == "custom.txt"         ? 0
                                     : diagnostic.kind == DIAGNOSTIC_KIND_TEMPO ? 2
                                                                                : 1;
        if (nDiagnosticStage < nStage) __builtin_trap();
        if (nDiagnosticStage > nStage) last = {0, 0, -1};
        nStage = nDiagnosticStage;
        if (nStage == 2) {
            if (diagnostic.nLine != 0) __builtin_trap();
            continue;
        }
        const std::tuple<long, long, int> place{diagnostic.nLine, diagnostic.nColumn,
                                                static_cast<int>(diagnostic.kind)};
        if (place < last) __builtin_trap();
        last = place;
        const std::string& strLine = diagnostic.strSourceLine;
        if (diagnostic.nLine < 1 || diagnostic.nColumn < 1 ||
            static_cast<std::size_t>(diagnostic.nColumn) > strLine.size()) {
            __builtin_trap();
        }
        char chAt = strLine[static_cast<std::size_t>(diagnostic.nColumn - 1)];
        if (chAt == 'v') chAt = 'V';
        const char chPointed = PointedByte(diagnostic.kind);
        if (chPointed != 0 && chAt != chPointed) __builtin_trap();
        if (diagnostic.kind == DIAGNOSTIC_KIND_SYNTAX && (!diagnostic.bError || chAt == ' ')) {
            __builtin_trap();
        }
    }
    // One first line per diagnostic and the summary; the lines under them
    // begin with a space.
    std::size_t nFirstLines = 0;
    for (std::string::size_type nPos = 0; nPos < strErrors.size();
         nPos = strErrors.find('\n', nPos) + 1) {
        if (strErrors[nPos] != ' ') ++nFirstLines;
    }
    if (nFirstLines != diagnostics.size() + 1) __builtin_trap();
    if (strErrors.rfind("quillbeat: ") == std::string::npos) __builtin_trap();
}

// The lines of a text as the converter reads them (with `bRead`: up to a byte
// 26), split at line feeds, a carriage return before one dropped.
std::vector<std::string> LinesOf(std::string strText, bool bRead = true) {
    if (bRead) strText = strText.substr(0, strText.find('\x1a'));
    std::vector<std::string> lines;
    std::string::size_type nStart = 0;
    for (;;) {
        const std::string::size_type nEnd = strText.find('\n', nStart);
        std::string strLine = strText.substr(nStart, nEnd - nStart);
        if (nEnd != std::string::npos && !strLine.empty() && strLine.back() == '\r') {
            strLine.pop_back();
        }
        lines.push_back(strLine);
        if (nEnd == std::string::npos) return lines;
        nStart = nEnd + 1;
    }
}

// Every run of the origins lies on its MSD line, in order, and every byte of
// it is the byte at its origin, but a digit the chain wrote from a V or an &.
void CheckOrigins(const OriginTable& origins, const std::string& strMsd,
                  const std::string& strScore, const std::string& strCustomFile,
                  const std::string& strCustomMML) {
    const std::vector<std::string> msdLines = LinesOf(strMsd, false);
    const std::vector<std::string> sources[] = {
        LinesOf(strScore), LinesOf(strCustomFile), {strCustomMML}};
    std::pair<std::size_t, std::size_t> last{0, 0};
    for (const stOriginRun& run : origins.Runs()) {
        if (run.nLength == 0 || run.nMsdLine < 1 || run.nMsdLine > msdLines.size()) {
            __builtin_trap();
        }
        if (std::make_pair(run.nMsdLine, run.nMsdColumn) < last) __builtin_trap();
        last = {run.nMsdLine, run.nMsdColumn + run.nLength};
        const std::string& strMsdLine = msdLines[run.nMsdLine - 1];
        const std::vector<std::string>& source = sources[run.source];
        if (run.nMsdColumn < 1 || run.nMsdColumn + run.nLength - 1 > strMsdLine.size() ||
            run.nLine < 1 || static_cast<std::size_t>(run.nLine) > source.size()) {
            __builtin_trap();
        }
        const std::string& strLine = source[static_cast<std::size_t>(run.nLine - 1)];
        if (run.nColumn < 1 || run.nColumn + run.nLength - 1 > strLine.size()) __builtin_trap();
        for (std::size_t n = 0; n < run.nLength; ++n) {
            const char chMsd = strMsdLine[run.nMsdColumn - 1 + n];
            const char chSource = strLine[run.nColumn - 1 + n];
            const auto upper = [](char chByte) {
                return chByte >= 'a' && chByte <= 'z' ? static_cast<char>(chByte - 32) : chByte;
            };
            const bool bWritten = run.nLength == 1 && chMsd >= '0' && chMsd <= '9' &&
                                  (upper(chSource) == 'V' || chSource == '&');
            if (upper(chMsd) != upper(chSource) && !bWritten) __builtin_trap();
        }
    }
}

// Where a run in memory writes, besides its MSD file and its console.
struct stOutputs {
    std::ostream* pErrors = nullptr;
    std::vector<stDiagnostic>* pRecords = nullptr;
    std::string* pMap = nullptr;
    OriginTable* pOrigins = nullptr;
    bool bDirect = false;
};

// One run of the program on the score and, when there is one, the custom MML
// file in memory.
int RunInMemory(const ArgV& args, const std::string& strScore,
                const std::optional<std::string>& custom, std::string& strMsd,
                std::ostream& console, const stOutputs& outputs = {}) {
    MemoryStore files(strScore, &strMsd);
    if (custom) files.HoldCustomMML(*custom);
    if (outputs.pMap != nullptr) files.KeepMap(outputs.pMap);
    if (outputs.bDirect) files.WriteMsdDirectly();
    ConversionRequest where;
    where.pFiles = &files;
    where.pOrigins = outputs.pOrigins;
    std::optional<DiagnosticReport> report;
    if (outputs.pRecords != nullptr) {
        where.pDiagnostics =
            &report.emplace(outputs.pErrors, outputs.pRecords, outputs.pErrors != &console);
    }
    return RunProgram(args, console, outputs.pErrors, where);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    FuzzedDataProvider provider(pData, nSize);
    const uint8_t nFlags = provider.ConsumeIntegral<uint8_t>();
    ArgV args;
    if (nFlags & 0x01) args.push_back("-ft");
    if (nFlags & 0x02) args.push_back("-v");
    if (nFlags & 0x04) args.push_back("-rc");
    if (nFlags & 0x08) args.push_back("-ri");
    const bool bWarnings = (nFlags & 0x80) != 0;
    std::string strCustomMML;
    if (nFlags & 0x10) {
        strCustomMML = provider.ConsumeRandomLengthString(64);
        args.push_back("-ac");
        args.push_back(strCustomMML);
    }
    std::string strCustomFile;
    std::optional<std::string> custom;
    if (nFlags & 0x20) {
        strCustomFile = provider.ConsumeRandomLengthString(512);
        args.push_back("-acf");
        args.push_back("custom.txt");
        // Without this bit the custom MML file cannot be opened.
        if (nFlags & 0x40) custom = strCustomFile;
    }
    args.push_back("score.3mle");
    ArgV warnArgs = args;
    warnArgs.insert(warnArgs.begin(), "-w");
    // The run checked below, and the same run with -w toggled.
    const ArgV& mainArgs = bWarnings ? warnArgs : args;
    const ArgV& toggledArgs = bWarnings ? args : warnArgs;
    const std::string strScore = provider.ConsumeRemainingBytesAsString();

    std::string strMsd;
    std::ostringstream console;
    std::ostringstream errors;
    std::vector<stDiagnostic> diagnostics;
    stOutputs kept;
    kept.pErrors = &errors;
    kept.pRecords = &diagnostics;
    const int nStatus = RunInMemory(mainArgs, strScore, custom, strMsd, console, kept);
    if (bWarnings) {
        CheckDiagnostics(diagnostics, errors.str());
    } else if (!errors.str().empty() || !diagnostics.empty()) {
        __builtin_trap();
    }

    // -w toggled: the careful path when the run above took the plain one, and
    // the other way round.
    {
        std::string strToggledMsd;
        std::ostringstream toggledConsole;
        std::ostringstream toggledErrors;
        stOutputs toggled;
        toggled.pErrors = &toggledErrors;
        if (RunInMemory(toggledArgs, strScore, custom, strToggledMsd, toggledConsole, toggled) !=
            nStatus) {
            __builtin_trap();
        }
        if (strToggledMsd != strMsd) __builtin_trap();
        if (toggledConsole.str() != console.str()) __builtin_trap();
    }

    // Diagnostics told in their turn, for one stream shared with the
    // messages, are those rendered ahead of their turn on the workers.
    if (bWarnings) {
        std::string strSharedMsd;
        std::vector<stDiagnostic> sharedDiagnostics;
        std::ostringstream shared;
        stOutputs sharedOutputs;
        sharedOutputs.pErrors = &shared;
        sharedOutputs.pRecords = &sharedDiagnostics;
        if (RunInMemory(mainArgs, strScore, custom, strSharedMsd, shared, sharedOutputs) != nStatus)
            __builtin_trap();
        if (strSharedMsd != strMsd) __builtin_trap();
        if (sharedDiagnostics.size() != diagnostics.size()) __builtin_trap();
        for (std::size_t n = 0; n < diagnostics.size(); ++n) {
            const stDiagnostic& a = diagnostics[n];
            const stDiagnostic& b = sharedDiagnostics[n];
            if (a.strFile != b.strFile || a.nLine != b.nLine || a.nColumn != b.nColumn ||
                a.kind != b.kind || a.bError != b.bError || a.strText != b.strText ||
                a.strSourceLine != b.strSourceLine) {
                __builtin_trap();
            }
        }
    }

    // Asked for origins (and a source map), the conversion writes the same MSD
    // file, and every origin is the byte it names.
    {
        std::string strMappedMsd;
        std::string strMap;
        OriginTable origins;
        ArgV mapArgs = mainArgs;
        mapArgs.insert(mapArgs.begin(), "-map");
        std::ostringstream mappedConsole;
        std::ostringstream mappedErrors;
        stOutputs mapped;
        mapped.pErrors = &mappedErrors;
        mapped.pMap = &strMap;
        mapped.pOrigins = &origins;
        if (RunInMemory(mapArgs, strScore, custom, strMappedMsd, mappedConsole, mapped) != nStatus)
            __builtin_trap();
        if (strMappedMsd != strMsd || mappedConsole.str() != console.str()) __builtin_trap();
        // The map and the origins follow the MSD file: there when it is.
        if (!strMsd.empty()) {
            if (strMap.rfind("{\"version\":3,", 0) != 0) __builtin_trap();
            CheckOrigins(origins, strMsd, strScore, strCustomFile, strCustomMML);
        } else if (!strMap.empty() || !origins.Runs().empty()) {
            __builtin_trap();
        }
    }

    // Verbose mode reads every line through the full line grammar, without
    // the shortcut for plain lines: the MSD file must not change.
    if ((nFlags & 0x02) == 0) {
        ArgV verboseArgs = mainArgs;
        verboseArgs.insert(verboseArgs.begin(), "-v");
        std::string strVerboseMsd;
        std::ostringstream verboseConsole;
        if (RunInMemory(verboseArgs, strScore, custom, strVerboseMsd, verboseConsole) != nStatus)
            __builtin_trap();
        if (strVerboseMsd != strMsd) __builtin_trap();

        // Channel sections are written as they are filed once the channel
        // definition lines are known, but never to an output that cannot drop
        // them: the file must be the same either way.
        std::string strDirectMsd;
        std::ostringstream directConsole;
        stOutputs direct;
        direct.bDirect = true;
        if (RunInMemory(mainArgs, strScore, custom, strDirectMsd, directConsole, direct) != nStatus)
            __builtin_trap();
        if (strDirectMsd != strMsd) __builtin_trap();
    }
    if (nStatus != EXIT_STATUS_OK && nStatus != EXIT_STATUS_FAILED) __builtin_trap();
    // A score that failed to compile writes nothing; any other run writes a whole file.
    const bool bCompileFailed =
        console.str().find("Unable to generate output MML file") != std::string::npos;
    if (bCompileFailed) {
        if (!strMsd.empty()) __builtin_trap();
    } else {
        CheckMsd(strMsd);
    }
    return 0;
}
