// On Windows the arguments come from the UTF-16 command line, standard output
// is written as bytes (no CR added before LF), and a console is switched to
// UTF-8 for as long as the program runs.
// clang-format off
#include <windows.h>  // first: the shell's header needs its types
#include <shellapi.h>
// clang-format on
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>
#include <memory>

#include "util/platform/programsession.h"
#include "util/platform/widetext_win32.h"

namespace {

// The console's output code page before the program set it, or 0 when the
// console was left alone.
UINT nPreviousOutputCodePage = 0;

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
