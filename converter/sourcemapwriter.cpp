// The source map's JSON and its mappings: base64 VLQ fields, segments
// separated by "," and lines by ";".
#include "converter/sourcemapwriter.h"

#include <cstdio>
#include <string>
#include <utility>

namespace {

constexpr std::size_t kFlushSize = 1 << 16;
// The most bytes one value takes: seven bits of sign and value in the first
// digit, five in each after it.
constexpr std::size_t kMostVlqBytes = 14;

// Writes `nValue` as base64 VLQ at `pOut`; returns the end.
inline char* PutVlq(char* pOut, long long nValue) {
    static const char kBase64[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    unsigned long long nVlq = nValue < 0 ? ((static_cast<unsigned long long>(-nValue)) << 1) | 1
                                         : static_cast<unsigned long long>(nValue) << 1;
    while (nVlq >= 32) {
        *pOut++ = kBase64[(nVlq & 31) | 32];
        nVlq >>= 5;
    }
    *pOut++ = kBase64[nVlq];
    return pOut;
}

// A JSON string of `strText`, quotes included; other bytes are written as
// they are, so that a UTF-8 name stays UTF-8.
std::string JsonString(const std::string& strText) {
    std::string strJson = "\"";
    for (const char chByte : strText) {
        const auto nByte = static_cast<unsigned char>(chByte);
        if (chByte == '"' || chByte == '\\') {
            strJson += '\\';
            strJson += chByte;
        } else if (nByte < 0x20) {
            char szEscape[8];
            std::snprintf(szEscape, sizeof szEscape, "\\u%04x", nByte);
            strJson += szEscape;
        } else {
            strJson += chByte;
        }
    }
    strJson += '"';
    return strJson;
}

}  // namespace

SourceMapWriter::SourceMapWriter(std::string strFile, std::string strScore,
                                 std::string strCustomFile)
    : strScore(std::move(strScore)), strCustomFile(std::move(strCustomFile)) {
    strBuffer = "{\"version\":3,\"file\":" + JsonString(strFile) +
                ",\"x_quillbeat_columns\":\"bytes\",\"mappings\":\"";
}

SourceMapWriter::~SourceMapWriter() {
    Discard();
}

void SourceMapWriter::AppendVlq(long long nValue) {
    char szVlq[kMostVlqBytes];
    strBuffer.append(szVlq, static_cast<std::size_t>(PutVlq(szVlq, nValue) - szVlq));
}

void SourceMapWriter::StartSegment(std::size_t nColumn) {
    if (bLineHasSegment) strBuffer += ',';
    bLineHasSegment = true;
    AppendVlq(static_cast<long long>(nColumn) - nLastColumn);
    nLastColumn = static_cast<long long>(nColumn);
}

void SourceMapWriter::GoToLine(std::size_t nMsdLine) {
    if (nMsdLine == nLine) return;
    // What followed the last run of the line has no origin.
    if (nOpenEnd != 0) StartSegment(nOpenEnd - 1);
    strBuffer.append(nMsdLine - nLine, ';');
    nLine = nMsdLine;
    bLineHasSegment = false;
    nLastColumn = 0;
    nOpenEnd = 0;
}

void SourceMapWriter::Map(const stOriginRun& run) {
    if (pSink == nullptr || run.nLength == 0) return;
    GoToLine(run.nMsdLine);
    if (run.source == ORIGIN_SOURCE_COMMAND_LINE) {
        // In no source: a segment of its column alone.
        StartSegment(run.nMsdColumn - 1);
        nOpenEnd = 0;
        return;
    }
    if (nOpenEnd != 0 && nOpenEnd != run.nMsdColumn) StartSegment(nOpenEnd - 1);
    StartSegment(run.nMsdColumn - 1);
    const long long nSource = run.source == ORIGIN_SOURCE_CUSTOM_FILE ? 1 : 0;
    if (nSource == 1) bCustomUsed = true;
    AppendVlq(nSource - nLastSource);
    AppendVlq(static_cast<long long>(run.nLine - 1) - nLastSourceLine);
    AppendVlq(static_cast<long long>(run.nColumn - 1) - nLastSourceColumn);
    nLastSource = nSource;
    nLastSourceLine = static_cast<long long>(run.nLine - 1);
    nLastSourceColumn = static_cast<long long>(run.nColumn - 1);
    nOpenEnd = run.nMsdColumn + run.nLength;
    if (strBuffer.size() >= kFlushSize) Flush();
}

void SourceMapWriter::Prepare(const std::vector<stOriginSpan>& spans,
                              std::string& strPrepared) const {
    strPrepared.clear();
    if (spans.empty()) return;
    // A segment mostly takes five bytes with its comma: the room is made for
    // six each and grows when a segment could need more than is left.
    constexpr std::size_t kMostSegment = 4 * kMostVlqBytes + 1;
    strPrepared.resize(spans.size() * 6 + kMostSegment);
    std::size_t nUsed = 0;
    auto room = [&strPrepared, &nUsed]() {
        if (strPrepared.size() - nUsed < kMostSegment) strPrepared.resize(2 * strPrepared.size());
        return &strPrepared[nUsed];
    };
    for (std::size_t nSpan = 1; nSpan < spans.size(); ++nSpan) {
        const stOriginSpan& before = spans[nSpan - 1];
        const stOriginSpan& span = spans[nSpan];
        char* const pStart = room();
        char* pOut = pStart;
        *pOut++ = ',';
        pOut = PutVlq(pOut, static_cast<long long>(before.nLength));
        *pOut++ = 'A';  // the same source
        pOut = PutVlq(pOut, static_cast<long long>(span.nLine) - before.nLine);
        pOut = PutVlq(
            pOut, static_cast<long long>(span.nColumn) - static_cast<long long>(before.nColumn));
        nUsed += static_cast<std::size_t>(pOut - pStart);
    }
    char* const pStart = room();
    char* pOut = pStart;
    *pOut++ = ',';
    pOut = PutVlq(pOut, static_cast<long long>(spans.back().nLength));
    nUsed += static_cast<std::size_t>(pOut - pStart);
    strPrepared.resize(nUsed);
}

void SourceMapWriter::MapLine(std::size_t nMsdLine, std::size_t nMsdColumn, std::size_t nLength,
                              const std::vector<stOriginSpan>& spans,
                              const std::string* pPrepared) {
    if (pSink == nullptr || spans.empty()) return;
    if (pPrepared == nullptr || pPrepared->empty()) {
        OriginSink::MapLine(nMsdLine, nMsdColumn, nLength, spans, pPrepared);
        return;
    }
    Map(stOriginRun{nMsdLine, nMsdColumn, spans.front().nLength, ORIGIN_SOURCE_SCORE,
                    spans.front().nLine, spans.front().nColumn});
    if (pPrepared->size() >= kFlushSize) {
        // A long line goes to the file as it is, not through the buffer.
        Flush();
        if (!bWriteError && !pSink->Write(pPrepared->data(), pPrepared->size())) bWriteError = true;
    } else {
        strBuffer += *pPrepared;
    }
    // The prepared segments end where the last span ends.
    nLastColumn = static_cast<long long>(nMsdColumn - 1 + nLength);
    nLastSourceLine = static_cast<long long>(spans.back().nLine - 1);
    nLastSourceColumn = static_cast<long long>(spans.back().nColumn - 1);
    nOpenEnd = 0;
    if (strBuffer.size() >= kFlushSize) Flush();
}

void SourceMapWriter::Flush() {
    if (!bWriteError && !strBuffer.empty() && !pSink->Write(strBuffer.data(), strBuffer.size()))
        bWriteError = true;
    strBuffer.clear();
}

bool SourceMapWriter::Seal(const stByteDigest& msd) {
    if (pSink == nullptr) return false;
    if (nOpenEnd != 0) StartSegment(nOpenEnd - 1);
    nOpenEnd = 0;
    strBuffer += "\",\"sources\":[" + JsonString(strScore);
    if (bCustomUsed) strBuffer += "," + JsonString(strCustomFile);
    strBuffer += "],\"names\":[],\"x_quillbeat_msd_size\":" + std::to_string(msd.nSize) +
                 ",\"x_quillbeat_msd_sha256\":" + JsonString(msd.strSha256) + "}\n";
    Flush();
    bSealed = !bWriteError && pSink->Seal();
    if (!bSealed) Discard();
    return bSealed;
}

bool SourceMapWriter::Commit() {
    if (pSink == nullptr || !bSealed) {
        Discard();
        return false;
    }
    const bool bOk = pSink->Commit();
    if (!bOk) pSink->Discard();
    pSink.reset();
    return bOk;
}

void SourceMapWriter::Discard() {
    if (pSink == nullptr) return;
    pSink->Discard();
    pSink.reset();
}
