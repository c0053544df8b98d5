// The test helpers on Windows: CreateProcessW with a UTF-16 command line,
// TerminateProcess, Ctrl+Break, a named pipe as the endless score and the
// read-only attribute.
#include <windows.h>

#include <atomic>

#include "tests/cli_support.h"
#include "util/platform/widetext_win32.h"

namespace {

// The exit code of a process ended by TerminateProcess; like every status of
// a crashed or interrupted program, it has the high bits of an NTSTATUS error.
constexpr UINT kKilledExitCode = 0xC000010Au;

/// `strArg` quoted as CommandLineToArgvW splits it back.
std::wstring QuotedArgument(const std::wstring& strArg) {
    // An empty argument needs its quotes, or it would vanish from the command line.
    if (!strArg.empty() && strArg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return strArg;
    }
    std::wstring strQuoted = L"\"";
    std::size_t nBackslashes = 0;
    for (const wchar_t ch : strArg) {
        // Backslashes are counted and not yet written, because their number depends on what
        // follows: they are doubled before a quote and kept as they are before other characters.
        if (ch == L'\\') {
            ++nBackslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        strQuoted.append(ch == L'"' ? nBackslashes * 2 + 1 : nBackslashes, L'\\');
        nBackslashes = 0;
        strQuoted += ch;
    }
    strQuoted.append(nBackslashes * 2, L'\\');
    return strQuoted + L"\"";
}

HANDLE InheritableFile(const std::filesystem::path& path, DWORD nAccess = GENERIC_WRITE,
                       DWORD nDisposition = CREATE_ALWAYS) {
    // TRUE makes the handle inheritable; without it the started process could not use it as a
    // stream. If the file cannot be opened, the result is INVALID_HANDLE_VALUE, just as for a
    // closed stream.
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
    return ::CreateFileW(path.wstring().c_str(), nAccess, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         &security, nDisposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The handle to give the process as a standard stream `stream`, its capture
// file being `path`; INVALID_HANDLE_VALUE for none.
HANDLE StreamHandle(StdStream stream, const std::filesystem::path& path) {
    switch (stream) {
        case StdStream::CAPTURED:
            return InheritableFile(path);
        case StdStream::FULL:
            // Wine opens the Linux device through its drive for the root.
            return InheritableFile(L"Z:\\dev\\full", GENERIC_WRITE, OPEN_EXISTING);
        case StdStream::CLOSED:
            return INVALID_HANDLE_VALUE;
        case StdStream::READ_ONLY:
            // The default disposition still creates the file or empties it; the missing write
            // access is what makes a write fail.
            return InheritableFile(path, GENERIC_READ);
        case StdStream::NO_READER: {
            // Both ends are inheritable, so the reading end has to be closed before the process is
            // created. Otherwise the child would inherit a reader and its writes would not fail.
            SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
            HANDLE hRead = nullptr;
            HANDLE hWrite = nullptr;
            if (!::CreatePipe(&hRead, &hWrite, &security, 0)) return INVALID_HANDLE_VALUE;
            ::CloseHandle(hRead);
            return hWrite;
        }
    }
    return INVALID_HANDLE_VALUE;
}

void CloseIfAny(HANDLE hHandle) {
    if (hHandle != INVALID_HANDLE_VALUE) ::CloseHandle(hHandle);
}

}  // namespace

std::string WriteFailureText(StdStream stream) {
    // Each code is the error that a write to the matching handle from StreamHandle is expected to
    // give; the text is then fetched from the system, whose wording and language can vary.
    DWORD nCode = 0;
    switch (stream) {
        case StdStream::FULL:
            nCode = ERROR_DISK_FULL;
            break;
        case StdStream::CLOSED:
            nCode = ERROR_INVALID_HANDLE;
            break;
        case StdStream::READ_ONLY:
            nCode = ERROR_ACCESS_DENIED;
            break;
        case StdStream::NO_READER:
            nCode = ERROR_NO_DATA;
            break;
        case StdStream::CAPTURED:
            return "";
    }
    wchar_t szText[512] = L"";
    const DWORD nLength =
        ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, nCode,
                         0, szText, sizeof szText / sizeof szText[0], nullptr);
    std::string strText = Utf8FromWide(szText, nLength);
    // System messages end in a period and a line break, so "The handle is invalid." with CR and LF
    // is cut to "The handle is invalid".
    while (!strText.empty() && std::string("\r\n .").find(strText.back()) != std::string::npos) {
        strText.pop_back();
    }
    return strText;
}

QuillbeatProcess StartQuillbeat(const ScratchDir& dir, const std::vector<std::string>& args,
                                const std::vector<std::string>& /*launcher*/,
                                const std::string& strProgram, const stStdStreams& streams) {
    // Made absolute before the start, because the program runs in the scratch directory and not in
    // the current one.
    const std::wstring strExe = std::filesystem::absolute(PathOf(strProgram)).wstring();
    // The program's own name comes first, as its argv[0]. The string is not const because
    // CreateProcessW may write to the command line buffer.
    std::wstring strCommand = QuotedArgument(strExe);
    for (const std::string& strArg : args)
        strCommand += L" " + QuotedArgument(WideFromUtf8(strArg));
    const HANDLE hOut = StreamHandle(streams.out, dir.path / ".stdout");
    const HANDLE hErr = StreamHandle(streams.err, dir.path / ".stderr");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = hOut;
    startup.hStdError = hErr;
    PROCESS_INFORMATION process{};
    // A process group of its own, so that Ctrl+Break reaches it alone.
    const BOOL bStarted = ::CreateProcessW(strExe.c_str(), &strCommand[0], nullptr, nullptr, TRUE,
                                           CREATE_NEW_PROCESS_GROUP, nullptr,
                                           dir.path.wstring().c_str(), &startup, &process);
    // The child has inherited its own handles by now. These copies are closed whether or not the
    // start succeeded; a copy kept here would hold the capture files open in the test process.
    CloseIfAny(hOut);
    CloseIfAny(hErr);
    // FinishQuillbeat accepts this null and then skips the wait and the exit code.
    if (!bStarted) return nullptr;
    ::CloseHandle(process.hThread);
    // The caller owns the process handle until FinishQuillbeat closes it, so it must not be used
    // after that call.
    return process.hProcess;
}

CliResult FinishQuillbeat(const ScratchDir& dir, QuillbeatProcess process) {
    CliResult result;
    if (process != nullptr) {
        ::WaitForSingleObject(process, INFINITE);
        DWORD nCode = 0;
        ::GetExitCodeProcess(process, &nCode);
        ::CloseHandle(process);
        // Codes from 0xC0000000 up become -1, to match a death by signal on POSIX:
        // kKilledExitCode, 0xC000010A, gives -1, while an ordinary 1 stays 1.
        result.nStatus = nCode >= 0xC0000000u ? -1 : static_cast<int>(nCode);
    }
    CollectCapturedOutput(dir, result);
    return result;
}

void KillQuillbeat(QuillbeatProcess process) {
    ::TerminateProcess(process, kKilledExitCode);
}

bool InterruptQuillbeat(QuillbeatProcess process) {
    // The process id also names the group, since StartQuillbeat made the process the root of a new
    // one. Ctrl+C would not do, as it is disabled in such a group. The call fails when there is no
    // console to share.
    return ::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, ::GetProcessId(process)) != 0;
}

struct EndlessScore::stState {
    HANDLE hPipe = INVALID_HANDLE_VALUE;
    HANDLE hConnected = nullptr;
    // The system writes to this structure while the connection is pending, so it lives in the
    // state on the heap and not in the constructor's frame.
    OVERLAPPED connect{};
    // Kept until Serve, because nothing can be written before the program has opened the pipe.
    std::string strStart;
    bool bServed = false;
};

EndlessScore::EndlessScore(const ScratchDir& /*dir*/, const std::string& strStart)
    : pState(std::make_unique<stState>()) {
    // The process id separates test programs that run at the same time, and the counter separates
    // the scores within one of them: process 1234 names its pipes 1234-0, 1234-1 and so on.
    static std::atomic<int> nPipes{0};
    const std::string strPipe = "\\\\.\\pipe\\quillbeat-test-" +
                                std::to_string(::GetCurrentProcessId()) + "-" +
                                std::to_string(nPipes++);
    pState->strStart = strStart;
    pState->hPipe = ::CreateNamedPipeW(WideFromUtf8(strPipe).c_str(),
                                       PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED,
                                       PIPE_TYPE_BYTE | PIPE_WAIT, 1, 1 << 16, 1 << 16, 0, nullptr);
    if (pState->hPipe == INVALID_HANDLE_VALUE) return;
    // The event is a manual-reset one, so that a connection stays visible however late Serve looks
    // for it.
    pState->hConnected = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    pState->connect.hEvent = pState->hConnected;
    if (!::ConnectNamedPipe(pState->hPipe, &pState->connect)) {
        const DWORD nError = ::GetLastError();
        // The reader got in between the creation of the pipe and this call. No operation is
        // pending then to signal the event, so it is set by hand.
        if (nError == ERROR_PIPE_CONNECTED) {
            ::SetEvent(pState->hConnected);
        } else if (nError != ERROR_IO_PENDING) {
            return;
        }
    }
    strName = strPipe;
}

EndlessScore::~EndlessScore() {
    // A connection may still be pending if the program never opened the pipe; it is cancelled
    // before the OVERLAPPED it refers to is freed.
    if (pState->hPipe != INVALID_HANDLE_VALUE) {
        ::CancelIo(pState->hPipe);
        ::CloseHandle(pState->hPipe);
    }
    if (pState->hConnected != nullptr) ::CloseHandle(pState->hConnected);
}

std::vector<std::string> EndlessScore::Entries() const {
    // The pipe lives outside the scratch directory, so it adds nothing to the listing there,
    // unlike the FIFO on POSIX.
    return {};
}

// Meant to be called repeatedly: it returns false at once while no reader is connected, writes the
// start of the score when one is, and after that success returns true without writing again.
bool EndlessScore::Serve() {
    if (pState->bServed) return true;
    if (strName.empty() || ::WaitForSingleObject(pState->hConnected, 0) != WAIT_OBJECT_0) {
        return false;
    }
    OVERLAPPED write{};
    // The event has done its work for the connection and now reports the end of the write. It has
    // to be reset first, or the earlier signal would pass for that end.
    write.hEvent = pState->hConnected;
    ::ResetEvent(pState->hConnected);
    DWORD nWritten = 0;
    if (!::WriteFile(pState->hPipe, pState->strStart.data(),
                     static_cast<DWORD>(pState->strStart.size()), nullptr, &write) &&
        ::GetLastError() != ERROR_IO_PENDING) {
        return false;
    }
    // TRUE waits for the write to finish, which is needed because `write` is a local variable. A
    // short write does not count as served.
    pState->bServed = ::GetOverlappedResult(pState->hPipe, &write, &nWritten, TRUE) &&
                      nWritten == pState->strStart.size();
    return pState->bServed;
}

bool MakeUnwritableForQuillbeat(const std::filesystem::path& path,
                                std::vector<std::string>& launcher, std::string& /*strWhy*/) {
    // The read-only attribute binds every user, administrators too.
    launcher.clear();
    std::filesystem::permissions(path, std::filesystem::perms(0444));
    return true;
}

const stPlatformFacts& PlatformFacts() {
    // Wine opens the Linux paths given to it like any other file.
    static const bool bWine =
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    static const stPlatformFacts facts{true, false, bWine};
    return facts;
}
