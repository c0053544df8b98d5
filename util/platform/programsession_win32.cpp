// On Windows the arguments come from the UTF-16 command line, standard output
// is written as bytes (no CR added before LF), a console is switched to UTF-8
// for as long as the program runs, and a console window of the program's own
// waits for a key before it closes.
// clang-format off
#include <windows.h>  // first: the shell's header needs its types
#include <shellapi.h>
// clang-format on
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>

#include "util/platform/ownwindow.h"
#include "util/platform/ownwindowseam.h"
#include "util/platform/programsession.h"
#include "util/platform/widetext_win32.h"

namespace {

// The console's output code page before the program set it, or 0 when the
// console was left alone.
UINT nPreviousOutputCodePage = 0;

bool bAssumeWindowShown = false;

bool IsConsole(HANDLE hStream) {
    DWORD nMode = 0;
    return hStream != nullptr && hStream != INVALID_HANDLE_VALUE &&
           ::GetConsoleMode(hStream, &nMode);
}

struct LocalFreeDeleter {
    void operator()(wchar_t** pArgs) const { ::LocalFree(pArgs); }
};

}  // namespace

ProgramSession::ProgramSession(int /*argc*/, char** /*argv*/) {
    // The narrow argv is in the ANSI code page, which cannot hold every name.
    int nCount = 0;
    const std::unique_ptr<wchar_t*, LocalFreeDeleter> pArgs(
        ::CommandLineToArgvW(::GetCommandLineW(), &nCount));
    if (pArgs != nullptr) {
        for (int nArg = 1; nArg < nCount; ++nArg) {
            const wchar_t* pArg = pArgs.get()[nArg];
            args.push_back(Utf8FromWide(pArg, std::wcslen(pArg)));
        }
    }
    // Messages and diagnostics are bytes, with the line ends the program writes.
    // Standard input too: the language server counts its bytes.
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    DWORD nMode = 0;
    const HANDLE hOut = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE hErr = ::GetStdHandle(STD_ERROR_HANDLE);
    const bool bConsole = (hOut != INVALID_HANDLE_VALUE && ::GetConsoleMode(hOut, &nMode)) ||
                          (hErr != INVALID_HANDLE_VALUE && ::GetConsoleMode(hErr, &nMode));
    if (bConsole) {
        const UINT nCodePage = ::GetConsoleOutputCP();
        if (nCodePage != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) {
            nPreviousOutputCodePage = nCodePage;
        }
    }
}

ProgramSession::~ProgramSession() {
    if (nPreviousOutputCodePage != 0) ::SetConsoleOutputCP(nPreviousOutputCodePage);
}

bool ProgramSession::OwnWindow() const {
    ConsoleFacts facts;
    DWORD nIds[2];
    // The count comes back even when it is larger than the list.
    facts.nProcesses = ::GetConsoleProcessList(nIds, 2);
    const HWND hWindow = ::GetConsoleWindow();
    facts.bWindowShown = bAssumeWindowShown || (hWindow != nullptr && ::IsWindowVisible(hWindow));
    facts.bInputIsConsole = IsConsole(::GetStdHandle(STD_INPUT_HANDLE));
    facts.bOutputIsConsole = IsConsole(::GetStdHandle(STD_OUTPUT_HANDLE));
    return WindowClosesWithProgram(facts);
}

void ProgramSession::HoldOwnWindow() const {
    if (!OwnWindow()) return;
    const HANDLE hIn = ::GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE hOut = ::GetStdHandle(STD_OUTPUT_HANDLE);

    // A message ends without a line break: the line then starts a line of its own.
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    const bool bMidLine =
        ::GetConsoleScreenBufferInfo(hOut, &screen) && screen.dwCursorPosition.X != 0;
    const std::string strLine =
        std::string(bMidLine ? "\n" : "") + "Press any key to close this window.\n";
    DWORD nWritten = 0;
    ::WriteFile(hOut, strLine.data(), static_cast<DWORD>(strLine.size()), &nWritten, nullptr);
    // Keys pressed while the score was converted do not count.
    ::FlushConsoleInputBuffer(hIn);
    for (;;) {
        INPUT_RECORD record{};
        DWORD nRead = 0;
        if (!::ReadConsoleInputW(hIn, &record, 1, &nRead) || nRead == 0) return;
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
    }
}

void AssumeConsoleWindowShown(bool bAssume) {
    bAssumeWindowShown = bAssume;
}
