// The source map's JSON and its mappings: base64 VLQ fields, segments
// separated by "," and lines by ";".
#include "converter/sourcemapwriter.h"

#include <cstdio>
#include <utility>

namespace {

constexpr std::size_t kFlushSize = 1 << 16;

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
    static const char kBase64[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    unsigned long long nVlq = nValue < 0 ? ((static_cast<unsigned long long>(-nValue)) << 1) | 1
                                         : static_cast<unsigned long long>(nValue) << 1;
    do {
        unsigned nDigit = static_cast<unsigned>(nVlq & 31);
        nVlq >>= 5;
        if (nVlq != 0) nDigit |= 32;
        strBuffer += kBase64[nDigit];
    } while (nVlq != 0);
}

void SourceMapWriter::StartSegment(std::size_t nColumn) {
    if (bLineHasSegment) strBuffer += ',';
    bLineHasSegment = true;
    AppendVlq(static_cast<long long>(nColumn) - nLastColumn);
    nLastColumn = static_cast<long long>(nColumn);
}

void SourceMapWriter::Map(const stOriginRun& run) {
    if (pSink == nullptr || run.nLength == 0) return;
    if (run.nMsdLine != nLine) {
        // What followed the last run of the line has no origin.
        if (nOpenEnd != 0) StartSegment(nOpenEnd - 1);
        strBuffer.append(run.nMsdLine - nLine, ';');
        nLine = run.nMsdLine;
        bLineHasSegment = false;
        nLastColumn = 0;
        nOpenEnd = 0;
    }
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

void SourceMapWriter::Flush() {
    if (!bWriteError && !strBuffer.empty() && !pSink->Write(strBuffer.data(), strBuffer.size()))
        bWriteError = true;
    strBuffer.clear();
}

bool SourceMapWriter::Commit() {
    if (pSink == nullptr) return false;
    if (nOpenEnd != 0) StartSegment(nOpenEnd - 1);
    nOpenEnd = 0;
    strBuffer += "\",\"sources\":[" + JsonString(strScore);
    if (bCustomUsed) strBuffer += "," + JsonString(strCustomFile);
    strBuffer += "],\"names\":[]}\n";
    Flush();
    const bool bOk = !bWriteError && pSink->Commit();
    if (!bOk) pSink->Discard();
    pSink.reset();
    return bOk;
}

void SourceMapWriter::Discard() {
    if (pSink == nullptr) return;
    pSink->Discard();
    pSink.reset();
}
