// Reading and writing framed messages.
#include "lsp/transport.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace {

bool StartsWithNoCase(std::string_view svText, std::string_view svPrefix) {
    if (svText.size() < svPrefix.size()) return false;
    for (std::size_t n = 0; n < svPrefix.size(); ++n) {
        if (std::tolower(static_cast<unsigned char>(svText[n])) !=
            std::tolower(static_cast<unsigned char>(svPrefix[n])))
            return false;
    }
    return true;
}

constexpr std::string_view kLengthHeader = "Content-Length:";

// The value of a Content-Length header: digits only, around them spaces.
bool ParseLength(std::string_view svValue, std::size_t& nLength, std::string& strProblem) {
    while (!svValue.empty() && (svValue.front() == ' ' || svValue.front() == '\t'))
        svValue.remove_prefix(1);
    while (!svValue.empty() && (svValue.back() == ' ' || svValue.back() == '\t'))
        svValue.remove_suffix(1);
    if (svValue.empty()) {
        strProblem = "Content-Length has no value";
        return false;
    }
    if (svValue.front() == '-') {
        strProblem = "Content-Length is negative";
        return false;
    }
    std::size_t nValue = 0;
    for (const char ch : svValue) {
        if (ch < '0' || ch > '9') {
            strProblem = "Content-Length is not a number";
            return false;
        }
        if (nValue > (std::numeric_limits<std::size_t>::max() - 9) / 10) {
            strProblem = "Content-Length is too large";
            return false;
        }
        nValue = nValue * 10 + static_cast<std::size_t>(ch - '0');
    }
    nLength = nValue;
    return true;
}

}  // namespace

bool MessageReader::ReadHeaderLine(std::string& strLine, bool& bLong) {
    bLong = false;
    if (bPending) {
        bPending = false;
        strLine.swap(strPending);
        return true;
    }
    strLine.clear();
    std::streambuf& buffer = *in.rdbuf();
    for (;;) {
        const int nChar = buffer.sbumpc();
        if (nChar == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            if (strLine.empty() && !bLong) return false;
            break;
        }
        if (nChar == '\n') break;
        if (strLine.size() < kMostHeaderBytes) {
            strLine += static_cast<char>(nChar);
        } else {
            // The last bytes are kept too: where a body too short runs into
            // the next frame, its Content-Length ends the line.
            if (!bLong) strLongTail.clear();
            bLong = true;
            strLongTail += static_cast<char>(nChar);
            if (strLongTail.size() >= 2 * kMostHeaderBytes) strLongTail.erase(0, kMostHeaderBytes);
        }
    }
    if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
    if (bLong && !strLongTail.empty() && strLongTail.back() == '\r') strLongTail.pop_back();
    return true;
}

bool MessageReader::ResyncInside(const std::string& strLine, bool bLong) {
    // A Content-Length header inside a line, not at its start: the body
    // before it was cut short (its length said more than it had), and the
    // header line of the next frame was taken for part of it.
    const std::string& strSeen = bLong ? strLongTail : strLine;
    const std::size_t nAt = strSeen.rfind(kLengthHeader);
    if (nAt == std::string::npos || (nAt == 0 && !bLong)) return false;
    strPending = strSeen.substr(nAt);
    bPending = true;
    return true;
}

bool MessageReader::ReadLineTail(std::string& strLine) {
    strLine.clear();
    std::streambuf& buffer = *in.rdbuf();
    bool bAny = false;
    for (;;) {
        const int nChar = buffer.sbumpc();
        if (nChar == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            if (!bAny) return false;
            break;
        }
        bAny = true;
        if (nChar == '\n') break;
        strLine += static_cast<char>(nChar);
        if (strLine.size() >= 2 * kMostHeaderBytes) strLine.erase(0, kMostHeaderBytes);
    }
    if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
    return true;
}

MessageReader::Status MessageReader::Next(std::string& strBody, std::string& strProblem) {
    std::string strLine;
    bool bLong = false;
    // Blank lines between frames are passed over.
    do {
        if (!ReadHeaderLine(strLine, bLong)) return Status::END;
    } while (strLine.empty() && !bLong);

    bool bHasLength = false;
    bool bBad = false;
    std::size_t nLength = 0;
    for (;;) {
        if (ResyncInside(strLine, bLong)) {
            strProblem = "a header line runs into the next frame's Content-Length";
            return Status::BAD_FRAME;
        }
        if (bLong) {
            if (!bBad)
                strProblem = "a header line above " + std::to_string(kMostHeaderBytes) + " bytes";
            bBad = true;
        } else if (StartsWithNoCase(strLine, kLengthHeader)) {
            if (!ParseLength(std::string_view(strLine).substr(kLengthHeader.size()), nLength,
                             strProblem)) {
                bBad = true;
            } else {
                bHasLength = true;
            }
        } else if (strLine.find(':') == std::string::npos && !bBad) {
            strProblem = "a header line without a colon";
            bBad = true;
        }
        if (!ReadHeaderLine(strLine, bLong)) {
            if (!bBad) strProblem = "the input ends inside the headers";
            return Status::END;
        }
        if (strLine.empty() && !bLong) break;
    }
    if (!bBad && !bHasLength) {
        strProblem = "no Content-Length header";
        bBad = true;
    }
    if (!bBad && nLength > kMostBodyBytes) {
        strProblem = "Content-Length " + std::to_string(nLength) + " is above the most taken (" +
                     std::to_string(kMostBodyBytes) + ")";
        bBad = true;
    }
    if (bBad) {
        // The body's size is not known: everything up to the next line that
        // starts a frame is passed over.
        while (ReadLineTail(strLine)) {
            // A body without a line end runs into the next frame's header.
            const std::size_t nHeader = strLine.find(kLengthHeader);
            if (nHeader != std::string::npos) {
                strPending = strLine.substr(nHeader);
                bPending = true;
                break;
            }
        }
        return Status::BAD_FRAME;
    }
    // Read as it comes: a large length that the input does not hold takes
    // no more memory than the bytes that arrive.
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    strBody.clear();
    while (strBody.size() < nLength) {
        const std::size_t nStart = strBody.size();
        const std::size_t nWant = std::min(kChunk, nLength - nStart);
        strBody.resize(nStart + nWant);
        in.read(&strBody[nStart], static_cast<std::streamsize>(nWant));
        if (static_cast<std::size_t>(in.gcount()) != nWant) {
            strProblem = "the input ends inside a body";
            return Status::END;
        }
    }
    return Status::MESSAGE;
}

void MessageWriter::Write(std::string_view svBody) {
    const std::lock_guard<std::mutex> lock(mutex);
    out << "Content-Length: " << svBody.size() << "\r\n\r\n" << svBody;
    out.flush();
}
