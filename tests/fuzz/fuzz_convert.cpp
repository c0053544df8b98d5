// libFuzzer target: one whole conversion on in-memory files. The fuzz input
// chooses the options, the "-ac" text, the custom MML file and the score.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <sstream>
#include <string>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    FuzzedDataProvider provider(pData, nSize);
    const uint8_t nFlags = provider.ConsumeIntegral<uint8_t>();
    ArgV args;
    if (nFlags & 0x01) args.push_back("-ft");
    if (nFlags & 0x02) args.push_back("-v");
    if (nFlags & 0x04) args.push_back("-rc");
    if (nFlags & 0x08) args.push_back("-ri");
    std::string strCustomMML;
    if (nFlags & 0x10) {
        strCustomMML = provider.ConsumeRandomLengthString(64);
        args.push_back("-ac");
        args.push_back(strCustomMML);
    }
    std::string strCustomFile;
    MemoryFiles files;
    if (nFlags & 0x20) {
        strCustomFile = provider.ConsumeRandomLengthString(512);
        args.push_back("-acf");
        args.push_back("custom.txt");
        // Without this bit the custom MML file cannot be opened.
        if (nFlags & 0x40) files.svCustomMML = strCustomFile;
    }
    args.push_back("score.3mle");
    const std::string strScore = provider.ConsumeRemainingBytesAsString();

    std::string strMsd;
    files.svScore = strScore;
    files.pMsd = &strMsd;
    std::ostringstream console;
    const int nStatus = RunProgram(args, console, &files);

    // Verbose mode reads every line through the full line grammar, without
    // the shortcut for plain lines: the MSD file must not change.
    if ((nFlags & 0x02) == 0) {
        ArgV verboseArgs = args;
        verboseArgs.insert(verboseArgs.begin(), "-v");
        std::string strVerboseMsd;
        files.pMsd = &strVerboseMsd;
        std::ostringstream verboseConsole;
        if (RunProgram(verboseArgs, verboseConsole, &files) != nStatus) __builtin_trap();
        if (strVerboseMsd != strMsd) __builtin_trap();

        // Channel sections are written as they are filed once the channel
        // definition lines are known, but never to an output that cannot drop
        // them: the file must be the same either way.
        files.bDirectOutput = true;
        std::string strDirectMsd;
        files.pMsd = &strDirectMsd;
        std::ostringstream directConsole;
        if (RunProgram(args, directConsole, &files) != nStatus) __builtin_trap();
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
