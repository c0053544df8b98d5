// The packed change list. A change is a byte of kind and flags, the distance
// from the run's previous change (from 0 for a run's first), then its count
// where it is not 0, its span where it is not 1, and its two texts where they
// are not empty, each as its length and bytes.
#include "converter/careful/changelist.h"

#include <cstring>

namespace {

constexpr std::uint8_t kKindBits = 0x0f;
constexpr std::uint8_t kHasCount = 0x10;
constexpr std::uint8_t kHasWritten = 0x20;
constexpr std::uint8_t kHasBecame = 0x40;
constexpr std::uint8_t kHasSpan = 0x80;

// Writes `nValue` seven bits to a byte, the last byte without its top bit;
// returns the end.
std::uint8_t* PutNumber(std::uint8_t* pOut, std::size_t nValue) {
    while (nValue >= 0x80) {
        *pOut++ = static_cast<std::uint8_t>(nValue | 0x80);
        nValue >>= 7;
    }
    *pOut++ = static_cast<std::uint8_t>(nValue);
    return pOut;
}

std::size_t GetNumber(const std::uint8_t* pBytes, std::size_t& nOffset) {
    std::size_t nValue = pBytes[nOffset++];
    if (nValue < 0x80) return nValue;
    nValue &= 0x7f;
    for (unsigned nShift = 7;; nShift += 7) {
        const std::uint8_t nByte = pBytes[nOffset++];
        nValue |= static_cast<std::size_t>(nByte & 0x7f) << nShift;
        if ((nByte & 0x80) == 0) return nValue;
    }
}

// The bytes of a text up to its last one that is not zero: the zeros after
// it are given back on reading.
std::size_t TextLength(const char (&szText)[8]) {
    std::size_t nLength = 8;
    std::uint64_t nWord = 0;
    std::memcpy(&nWord, szText, sizeof nWord);
    if (nWord == 0) return 0;
    while (szText[nLength - 1] == '\0') --nLength;
    return nLength;
}

std::uint8_t* PutText(std::uint8_t* pOut, const char (&szText)[8], std::size_t nLength) {
    *pOut++ = static_cast<std::uint8_t>(nLength);
    std::memcpy(pOut, szText, nLength);
    return pOut + nLength;
}

void GetText(const std::uint8_t* pBytes, std::size_t& nOffset, char (&szText)[8]) {
    const std::size_t nLength = pBytes[nOffset++];
    std::memcpy(szText, pBytes + nOffset, nLength);
    nOffset += nLength;
}

}  // namespace

void ChangeList::push_back(const stChange& change) {
    // A position at or before the last one starts the next filter's run.
    if (runs.empty() || change.nPos <= nLastPos) {
        runs.push_back(nUsed);
        nLastPos = 0;
    }
    const std::size_t nWritten = TextLength(change.szWritten);
    const std::size_t nBecame = TextLength(change.szBecame);
    std::uint8_t nHead = static_cast<std::uint8_t>(change.kind) & kKindBits;
    if (change.nCount != 0) nHead |= kHasCount;
    if (nWritten != 0) nHead |= kHasWritten;
    if (nBecame != 0) nHead |= kHasBecame;
    if (change.nSpan != 1) nHead |= kHasSpan;
    // At most a head, three numbers of ten bytes and two texts of nine.
    std::uint8_t record[50];
    std::uint8_t* pOut = record;
    *pOut++ = nHead;
    pOut = PutNumber(pOut, change.nPos - nLastPos);
    if (change.nCount != 0) pOut = PutNumber(pOut, change.nCount);
    if (change.nSpan != 1) pOut = PutNumber(pOut, change.nSpan);
    if (nWritten != 0) pOut = PutText(pOut, change.szWritten, nWritten);
    if (nBecame != 0) pOut = PutText(pOut, change.szBecame, nBecame);
    // Byte by byte: the buffer grows as a vector does, and memory it has
    // not yet filled is not touched.
    for (const std::uint8_t* pByte = record; pByte < pOut; ++pByte) bytes.push_back(*pByte);
    nUsed = bytes.size();
    nLastPos = change.nPos;
    ++nCount;
}

void ChangeList::clear() {
    bytes.clear();
    nUsed = 0;
    runs.clear();
    nCount = 0;
    nLastPos = 0;
}

std::size_t ChangeList::Decode(std::size_t nOffset, std::size_t nPrevious, stChange& change) const {
    const std::uint8_t* const pBytes = bytes.data();
    const std::uint8_t nHead = pBytes[nOffset++];
    change.kind = static_cast<DiagnosticKind>(nHead & kKindBits);
    change.nPos = nPrevious + GetNumber(pBytes, nOffset);
    change.nCount = (nHead & kHasCount) != 0 ? GetNumber(pBytes, nOffset) : 0;
    change.nSpan = (nHead & kHasSpan) != 0 ? GetNumber(pBytes, nOffset) : 1;
    std::memset(change.szWritten, 0, sizeof change.szWritten);
    std::memset(change.szBecame, 0, sizeof change.szBecame);
    if ((nHead & kHasWritten) != 0) GetText(pBytes, nOffset, change.szWritten);
    if ((nHead & kHasBecame) != 0) GetText(pBytes, nOffset, change.szBecame);
    return nOffset;
}

ChangeList::const_iterator::const_iterator(const ChangeList& list, std::size_t nStart)
    : pList(&list), nOffset(nStart), nNext(nStart), nRun(0) {
    if (nStart < list.nUsed) Decode();
}

void ChangeList::const_iterator::Decode() {
    const bool bRunStart = nRun < pList->runs.size() && pList->runs[nRun] == nOffset;
    nNext = pList->Decode(nOffset, bRunStart ? 0 : change.nPos, change);
}

ChangeList::const_iterator& ChangeList::const_iterator::operator++() {
    nOffset = nNext;
    if (nOffset < pList->nUsed) {
        if (nRun + 1 < pList->runs.size() && pList->runs[nRun + 1] == nOffset) ++nRun;
        Decode();
    }
    return *this;
}

ChangeList::Merge::Merge(const ChangeList& changes) : list(changes) {
    for (std::size_t nRun = 0; nRun < changes.runs.size(); ++nRun) {
        stHead head{};
        head.nEnd = nRun + 1 < changes.runs.size() ? changes.runs[nRun + 1] : changes.nUsed;
        head.nOffset = changes.Decode(changes.runs[nRun], 0, head.change);
        head.bHas = true;
        heads.push_back(head);
    }
}

bool ChangeList::Merge::Next(stChange& change) {
    // The runs are few, one for each filter: the next change is found by
    // looking at the head of each.
    stHead* pBest = nullptr;
    for (stHead& head : heads) {
        if (head.bHas && (pBest == nullptr || head.change.nPos < pBest->change.nPos)) pBest = &head;
    }
    if (pBest == nullptr) return false;
    change = pBest->change;
    if (pBest->nOffset < pBest->nEnd) {
        pBest->nOffset = list.Decode(pBest->nOffset, pBest->change.nPos, pBest->change);
    } else {
        pBest->bHas = false;
    }
    return true;
}
