// Standard output and error on Windows: the process's standard handles,
// written with WriteFile; the reason of a failure is the system's message for
// its error code.
#include <windows.h>

#include "util/platform/standardchannel.h"
#include "util/platform/widetext_win32.h"

namespace {

HANDLE HandleOf(std::intptr_t nHandle) {
    return reinterpret_cast<HANDLE>(nHandle);
}

}  // namespace

StandardChannel::StandardChannel(Which which) {
    const HANDLE hStream =
        ::GetStdHandle(which == STANDARD_OUTPUT ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    nHandle = reinterpret_cast<std::intptr_t>(hStream);
    // A program started without the handle has none to write to.
    if (hStream == nullptr || hStream == INVALID_HANDLE_VALUE) nClosedError = ERROR_INVALID_HANDLE;
}

bool StandardChannel::Write(const char* pBytes, std::size_t nSize) {
    if (nClosedError != 0 && nError == 0) nError = nClosedError;
    while (nError == 0 && nSize > 0) {
        const DWORD nPiece = nSize > (1u << 30) ? (1u << 30) : static_cast<DWORD>(nSize);
        DWORD nWritten = 0;
        if (!::WriteFile(HandleOf(nHandle), pBytes, nPiece, &nWritten, nullptr)) {
            nError = ::GetLastError();
            // A failure without a code is still a failure.
            if (nError == 0) nError = ERROR_WRITE_FAULT;
        } else if (nWritten == 0) {
            nError = ERROR_WRITE_FAULT;
        }
        pBytes += nWritten;
        nSize -= nWritten;
    }
    return nError == 0;
}

std::string StandardChannel::FailureText() const {
    if (nError == 0) return std::string();
    wchar_t* pText = nullptr;
    const DWORD nLength = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(nError), 0, reinterpret_cast<wchar_t*>(&pText), 0, nullptr);
    std::string strText = pText != nullptr ? Utf8FromWide(pText, nLength) : std::string();
    if (pText != nullptr) ::LocalFree(pText);
    // The system's messages end with a full stop and a line end.
    while (!strText.empty() && (strText.back() == '\n' || strText.back() == '\r' ||
                                strText.back() == ' ' || strText.back() == '.')) {
        strText.pop_back();
    }
    if (strText.empty()) strText = "error " + std::to_string(nError);
    return strText;
}
