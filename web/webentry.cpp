// The page's way into the program: one run of the command line on in-memory
// files per call, its outcome packed into one byte block for the worker.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <sstream>
#include <string>

#include "frontend/driver.h"
#include "frontend/tui.h"
#include "web/resultwriter.h"

namespace {

/// What the worker writes before a run: the score, the custom MML file and
/// the arguments, each argument ended by a byte 0.
enum InputSlot {
    INPUT_SLOT_SCORE = 0,
    INPUT_SLOT_CUSTOM_MML = 1,
    INPUT_SLOT_ARGUMENTS = 2,
    INPUT_SLOT_COUNT = 3,
};

struct stWebSession {
    std::string astrInputs[INPUT_SLOT_COUNT];
    std::string strResult;
};

stWebSession& Session() {
    static stWebSession session;
    return session;
}

ArgV SplitArguments(const std::string& strJoined) {
    ArgV args;
    std::size_t nStart = 0;
    for (std::size_t nEnd = strJoined.find('\0'); nEnd != std::string::npos;
         nEnd = strJoined.find('\0', nStart)) {
        args.emplace_back(strJoined, nStart, nEnd - nStart);
        nStart = nEnd + 1;
    }
    return args;
}

}  // namespace

extern "C" {

/// Makes input slot `nSlot` `nSize` bytes long and returns where to write them.
EMSCRIPTEN_KEEPALIVE char* QbInputBuffer(int nSlot, std::size_t nSize) {
    if (nSlot < 0 || nSlot >= INPUT_SLOT_COUNT) return nullptr;
    std::string& strInput = Session().astrInputs[nSlot];
    strInput.assign(nSize, '\0');
    return strInput.data();
}

/// Runs the program on the arguments with the score and, if `bHasCustomMML`,
/// the custom MML file of the input slots. The result block holds: the exit
/// status, whether an MSD file was written, the MSD file, the console text,
/// the output name and the diagnostics text. Returns the exit status.
EMSCRIPTEN_KEEPALIVE int QbConvert(int bHasCustomMML) {
    stWebSession& session = Session();
    const ArgV args = SplitArguments(session.astrInputs[INPUT_SLOT_ARGUMENTS]);

    std::string strMsd;
    MemoryFiles files;
    files.svScore = session.astrInputs[INPUT_SLOT_SCORE];
    files.pMsd = &strMsd;
    if (bHasCustomMML != 0) files.svCustomMML = session.astrInputs[INPUT_SLOT_CUSTOM_MML];

    // With -w the diagnostics come as the command line writes them to standard
    // error; the page reads their places and kinds from their first lines.
    // (Records would copy the source line into each one: a long line with
    // many changes would take more memory than a page has.)
    std::ostringstream console;
    std::ostringstream errors;
    const int nStatus = RunProgram(args, console, &files, &errors);

    // A written MSD file is never empty: it ends with the byte 26.
    ResultWriter result;
    result.AddNumber(static_cast<std::uint32_t>(nStatus));
    result.AddNumber(strMsd.empty() ? 0 : 1);
    result.AddBytes(strMsd);
    strMsd = std::string();
    result.AddBytes(console.str());
    result.AddBytes(TUI(args).GetOutputFileName());
    result.AddBytes(errors.str());
    session.strResult = result.TakeBytes();
    return nStatus;
}

EMSCRIPTEN_KEEPALIVE const char* QbResultData() {
    return Session().strResult.data();
}

EMSCRIPTEN_KEEPALIVE std::size_t QbResultSize() {
    return Session().strResult.size();
}

}  // extern "C"
