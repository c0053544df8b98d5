// The source map's JSON and its mappings: base64 VLQ fields, segments
// separated by "," and lines by ";".
#include "converter/origins/sourcemapwriter.h"

#include <algorithm>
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

// The length of the UTF-8 sequence at `pBytes` (of `nLeft` bytes): 1 to 4,
// or 0 when the bytes there are no character (a byte that cannot start one,
// one cut short, an overlong form, a surrogate or a code above U+10FFFF).
std::size_t Utf8Length(const unsigned char* pBytes, std::size_t nLeft) {
    const unsigned nLead = pBytes[0];
    if (nLead < 0x80) return 1;
    std::size_t nLength = 0;
    unsigned nLow = 0x80;  // the bounds of the second byte
    unsigned nHigh = 0xbf;
    if (nLead >= 0xc2 && nLead <= 0xdf) {
        nLength = 2;
    } else if (nLead >= 0xe0 && nLead <= 0xef) {
        nLength = 3;
        if (nLead == 0xe0) nLow = 0xa0;
        if (nLead == 0xed) nHigh = 0x9f;
    } else if (nLead >= 0xf0 && nLead <= 0xf4) {
        nLength = 4;
        if (nLead == 0xf0) nLow = 0x90;
        if (nLead == 0xf4) nHigh = 0x8f;
    } else {
        return 0;
    }
    if (nLeft < nLength || pBytes[1] < nLow || pBytes[1] > nHigh) return 0;
    for (std::size_t nPos = 2; nPos < nLength; ++nPos) {
        if (pBytes[nPos] < 0x80 || pBytes[nPos] > 0xbf) return 0;
    }
    return nLength;
}

// A JSON string of `strText`, quotes included. UTF-8 is written as it is, so
// that a UTF-8 name stays UTF-8; each byte that is no part of a UTF-8
// character is written as U+FFFD (`\ufffd`), so that the map stays JSON
// whatever bytes a name has.
std::string JsonString(const std::string& strText) {
    std::string strJson = "\"";
    const auto* pBytes = reinterpret_cast<const unsigned char*>(strText.data());
    for (std::size_t nPos = 0; nPos < strText.size();) {
        const char chByte = strText[nPos];
        const auto nByte = static_cast<unsigned char>(chByte);
        const std::size_t nLength = Utf8Length(pBytes + nPos, strText.size() - nPos);
        if (nLength == 0) {
            strJson += "\\ufffd";
            ++nPos;
            continue;
        }
        if (chByte == '"' || chByte == '\\') {
            strJson += '\\';
            strJson += chByte;
        } else if (nByte < 0x20) {
            char szEscape[8];
            std::snprintf(szEscape, sizeof szEscape, "\\u%04x", nByte);
            strJson += szEscape;
        } else {
            strJson.append(strText, nPos, nLength);
        }
        nPos += nLength;
    }
    strJson += '"';
    return strJson;
}

}  // namespace

SourceMapWriter::SourceMapWriter(std::string strFile, std::string strScoreName,
                                 std::string strCustomName)
    : strScore(std::move(strScoreName)), strCustomFile(std::move(strCustomName)) {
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

namespace {

// A segment mostly takes five bytes with its comma; none takes more than this.
constexpr std::size_t kMostSegment = 4 * kMostVlqBytes + 1;
// Prepared segments grow in blocks of this size once the first is full.
constexpr std::size_t kPreparedBlock = 1 << 20;

// Room for one more segment at the end of the prepared blocks. The first
// block grows by doubling up to a block's size; after that a full block is
// cut to what it holds and a new one begun, so nothing is copied again.
char* PreparedRoom(stSectionOrigins& origins) {
    std::vector<std::string>& blocks = origins.prepared;
    if (blocks.empty()) blocks.emplace_back();
    std::string* pLast = &blocks.back();
    if (pLast->size() - origins.nLastUsed < kMostSegment) {
        if (pLast->size() < kPreparedBlock) {
            pLast->resize(std::max<std::size_t>(2 * pLast->size(), 8 * kMostSegment));
        } else {
            pLast->resize(origins.nLastUsed);
            pLast = &blocks.emplace_back(kPreparedBlock, '\0');
            origins.nLastUsed = 0;
        }
    }
    return &(*pLast)[origins.nLastUsed];
}

}  // namespace

void SourceMapWriter::Prepare(const stOriginSpan* pBefore, const stOriginSpan* pSpans,
                              std::size_t nSpans, stSectionOrigins& origins) const {
    for (std::size_t nSpan = 0; nSpan < nSpans; ++nSpan) {
        const stOriginSpan& span = pSpans[nSpan];
        const stOriginSpan* const pPrevious = nSpan == 0 ? pBefore : &pSpans[nSpan - 1];
        // The line's first span is written when the line is, relative to
        // what came before it.
        if (pPrevious == nullptr) continue;
        char* const pStart = PreparedRoom(origins);
        char* pOut = pStart;
        *pOut++ = ',';
        pOut = PutVlq(pOut, static_cast<long long>(pPrevious->nLength));
        *pOut++ = 'A';  // the same source
        pOut = PutVlq(pOut, static_cast<long long>(span.nLine) - pPrevious->nLine);
        pOut = PutVlq(pOut, static_cast<long long>(span.nColumn) -
                                static_cast<long long>(pPrevious->nColumn));
        origins.nLastUsed += static_cast<std::size_t>(pOut - pStart);
    }
}

void SourceMapWriter::PrepareEnd(stSectionOrigins& origins) const {
    if (origins.nSpans == 0) return;
    char* const pStart = PreparedRoom(origins);
    char* pOut = pStart;
    *pOut++ = ',';
    pOut = PutVlq(pOut, static_cast<long long>(origins.last.nLength));
    origins.nLastUsed += static_cast<std::size_t>(pOut - pStart);
    origins.prepared.back().resize(origins.nLastUsed);
    origins.bPrepared = true;
}

void SourceMapWriter::MapLine(std::size_t nMsdLine, std::size_t nMsdColumn, std::size_t nLength,
                              const stSectionOrigins& origins, bool bPrepared) {
    if (pSink == nullptr || origins.nSpans == 0) return;
    if (!bPrepared || !origins.bPrepared) {
        OriginSink::MapLine(nMsdLine, nMsdColumn, nLength, origins, false);
        return;
    }
    Map(stOriginRun{nMsdLine, nMsdColumn, origins.first.nLength, ORIGIN_SOURCE_SCORE,
                    origins.first.nLine, origins.first.nColumn});
    for (const std::string& strBlock : origins.prepared) {
        if (strBlock.size() >= kFlushSize) {
            // A long line goes to the file as it is, not through the buffer.
            Flush();
            if (!bWriteError && !pSink->Write(strBlock.data(), strBlock.size())) bWriteError = true;
        } else {
            strBuffer += strBlock;
            if (strBuffer.size() >= kFlushSize) Flush();
        }
    }
    // The prepared segments end where the last span ends.
    nLastColumn = static_cast<long long>(nMsdColumn - 1 + nLength);
    nLastSourceLine = static_cast<long long>(origins.last.nLine - 1);
    nLastSourceColumn = static_cast<long long>(origins.last.nColumn - 1);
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

bool SourceMapWriter::Commit(bool bUndoable) {
    if (pSink == nullptr || !bSealed) {
        Discard();
        return false;
    }
    const bool bOk = (!bUndoable || pSink->KeepPrevious()) && pSink->Commit();
    if (!bOk) pSink->Discard();
    // What an undo needs stays until it is asked for or dropped.
    if (!bOk || !bUndoable) pSink.reset();
    return bOk;
}

bool SourceMapWriter::Undo() {
    if (pSink == nullptr) return false;
    const bool bUndone = pSink->Undo();
    Discard();
    return bUndone;
}

void SourceMapWriter::Discard() {
    if (pSink == nullptr) return;
    pSink->Discard();
    pSink.reset();
}
