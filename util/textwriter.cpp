// CR LF translation and buffering for the MSD output.
#include "util/textwriter.h"

#include <cstring>

namespace {
constexpr std::size_t kFlushSize = 1 << 16;
}

void TextWriter::Open(std::unique_ptr<ByteSink> pNewSink) {
    pSink = std::move(pNewSink);
    strBuffer.clear();
    strBuffer.reserve(kFlushSize + kFlushSize / 2);
    bFinished = bWriteError = false;
}

void TextWriter::Flush() {
    if (!bWriteError && !strBuffer.empty() && !pSink->Write(strBuffer.data(), strBuffer.size())) {
        bWriteError = true;
    }
    strBuffer.clear();
}

TextWriter& TextWriter::operator<<(std::string_view svText) {
    if (pSink == nullptr) return *this;
    while (!svText.empty()) {
        const void* pFeed = std::memchr(svText.data(), '\n', svText.size());
        const std::size_t nLen =
            pFeed == nullptr
                ? svText.size()
                : static_cast<std::size_t>(static_cast<const char*>(pFeed) - svText.data());
        if (strBuffer.size() + nLen > kFlushSize) {
            Flush();
            // A long run goes straight to the sink instead of through the buffer.
            if (nLen >= kFlushSize) {
                if (!bWriteError && !pSink->Write(svText.data(), nLen)) bWriteError = true;
            } else {
                strBuffer.append(svText.data(), nLen);
            }
        } else {
            strBuffer.append(svText.data(), nLen);
        }
        if (pFeed == nullptr) {
            svText = {};
        } else {
            strBuffer += "\r\n";
            svText.remove_prefix(nLen + 1);
        }
        if (strBuffer.size() >= kFlushSize) Flush();
    }
    return *this;
}

TextWriter& TextWriter::operator<<(char chChar) {
    return *this << std::string_view(&chChar, 1);
}

bool TextWriter::Close() {
    if (pSink == nullptr) return true;
    bool bOk = true;
    if (bFinished) {
        Flush();
        bOk = !bWriteError && pSink->Commit();
    } else {
        pSink->Discard();
    }
    pSink.reset();
    strBuffer.clear();
    strBuffer.shrink_to_fit();
    return bOk;
}
