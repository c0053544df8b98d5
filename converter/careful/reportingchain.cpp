// The reporting filter chain. Every filter finds its marker from the start
// of the text, handles it and goes on from the byte after it; reads outside
// the text give the substitute byte named at each read, which never passes
// the test it feeds. Each change is recorded as it is made.
#include "converter/careful/reportingchain.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "converter/plain/volumelimit.h"
#include "util/bytescan.h"
#include "util/stringutil.h"

namespace {

using Pos = std::string::size_type;

// The byte at `nPos`, or `chSubstitute` before the start or past the end.
char At(const std::string& strText, Pos nPos, Pos nBack, char chSubstitute) {
    return nPos >= nBack && nPos - nBack < strText.size() ? strText[nPos - nBack] : chSubstitute;
}

// A change at `nPos`, about `nSpan` bytes, with empty texts.
stChange MakeChange(Pos nPos, DiagnosticKind kind, Pos nSpan) {
    stChange change{};
    change.nPos = nPos;
    change.kind = kind;
    change.nSpan = nSpan;
    return change;
}

// Stores in `szTarget` (room for 8 with its end) the bytes of `strText` from
// `nFrom` up to `nTo`, cut at the end of the text, skipping spaces.
void CopyWritten(char* szTarget, const std::string& strText, Pos nFrom, Pos nTo) {
    std::size_t nUsed = 0;
    for (Pos nPos = nFrom; nPos < nTo && nPos < strText.size() && nUsed < 7; ++nPos) {
        if (strText[nPos] != ' ') szTarget[nUsed++] = strText[nPos];
    }
    szTarget[nUsed] = '\0';
}

// The walk: every marker from left to right, each once; no filter writes its
// own marker, so a marker that a filter turned into something else is passed.
template <class Handle>
void ForEachMarker(std::string& strText, char chMarker, Handle handle) {
    bytescan::ForEach(strText, chMarker, handle);
}

// A tie right after a note letter or a dot is dropped.
void Ampersand(std::string& strText, ChangeList& changes) {
    ForEachMarker(strText, '&', [&](Pos nPos) {
        if (nPos == 0) return;
        const char chBefore = strText[nPos - 1];
        if (!IsAsciiAlpha(chBefore) && chBefore != '.') return;
        strText[nPos] = ' ';
        changes.push_back(MakeChange(nPos, DIAGNOSTIC_KIND_TIE, 1));
    });
}

// Two equal notes of one one-digit length become one note of half the length
// number; every other tie is dropped. Only a join of 2, 4, 6 or 8 keeps the
// length of the two notes.
void CombineQuarterNotes(std::string& strText, ChangeList& changes, RewriteList* pRewrites) {
    ForEachMarker(strText, '&', [&](Pos nPos) {
        const char chFirstNote = At(strText, nPos, 2, ' ');
        const char chFirstDigit = At(strText, nPos, 1, ' ');
        const char chSecondNote = At(strText, nPos + 1, 0, '1');
        const char chSecondDigit = At(strText, nPos + 2, 0, ' ');
        const bool bJoined = nPos >= 2 && IsAsciiDigit(chFirstDigit) && IsAsciiAlpha(chFirstNote) &&
                             IsAsciiDigit(chSecondDigit) && IsAsciiAlpha(chSecondNote) &&
                             chFirstNote == chSecondNote && chFirstDigit == chSecondDigit;
        if (!bJoined) {
            strText[nPos] = ' ';
            changes.push_back(MakeChange(nPos, DIAGNOSTIC_KIND_TIE, 1));
            return;
        }
        int nDigit = chFirstDigit - '0';
        if (chFirstDigit != '1') nDigit /= 2;
        const char chJoined = static_cast<char>('0' + nDigit);
        if ((chFirstDigit - '0') % 2 == 1 || chFirstDigit == '0') {
            // From the tie to the end of the second note.
            stChange change = MakeChange(nPos, DIAGNOSTIC_KIND_JOIN, 3);
            CopyWritten(change.szWritten, strText, nPos - 2, nPos + 3);
            change.szBecame[0] = chFirstNote;
            change.szBecame[1] = chJoined;
            changes.push_back(change);
        }
        if (pRewrites != nullptr) pRewrites->push_back(stRewrite{nPos - 1, nPos});
        strText[nPos - 2] = chFirstNote;
        strText[nPos - 1] = chJoined;
        Blank(strText, nPos, 3);
    });
}

// The dot after a length command L with a one- or two-digit value is dropped.
void Dot(std::string& strText, ChangeList& changes) {
    ForEachMarker(strText, '.', [&](Pos nPos) {
        if (nPos < 2) return;
        char chNote = strText[nPos - 2];
        const char chNoteDigit = strText[nPos - 1];
        Pos nCommand = nPos - 2;
        if (IsAsciiDigit(chNote)) {
            chNote = At(strText, nPos, 3, '1');
            // At the start of the text the substitute is no letter.
            if (nPos < 3) return;
            nCommand = nPos - 3;
        }
        if (!IsAsciiAlpha(chNote) || !IsAsciiDigit(chNoteDigit) || (chNote != 'L' && chNote != 'l'))
            return;
        // The dot that is dropped, where the change is told.
        stChange change = MakeChange(nPos, DIAGNOSTIC_KIND_LENGTH_DOT, 1);
        CopyWritten(change.szWritten, strText, nCommand, nPos + 1);
        CopyWritten(change.szBecame, strText, nCommand, nPos);
        changes.push_back(change);
        strText[nPos] = ' ';
    });
}

// A run of octave-down commands shrinks to its last one.
void OctaveLower(std::string& strText, ChangeList& changes) {
    ForEachMarker(strText, '<', [&](Pos nPos) {
        Pos nEnd = nPos + 1;
        while (nEnd < strText.size() && strText[nEnd] == '<') ++nEnd;
        if (nEnd - nPos < 2) return;
        stChange change = MakeChange(nPos, DIAGNOSTIC_KIND_OCTAVE, nEnd - nPos);
        change.nCount = nEnd - nPos;
        changes.push_back(change);
        // Every "<" of the run that another follows becomes a space; the
        // walk goes on at the run's last one, which stays.
        Blank(strText, nPos, nEnd - 1 - nPos);
    });
}

// A tilde command goes with the one or two characters after it.
void Tilde(std::string& strText, ChangeList& changes) {
    ForEachMarker(strText, '~', [&](Pos nPos) {
        if (nPos < 2) return;
        const Pos nSpan = IsAsciiDigit(At(strText, nPos + 2, 0, ' ')) ? 3 : 2;
        stChange change = MakeChange(nPos, DIAGNOSTIC_KIND_TILDE, nSpan);
        CopyWritten(change.szWritten, strText, nPos, nPos + nSpan);
        changes.push_back(change);
        Blank(strText, nPos, nSpan);
    });
}

// A volume above 15 is limited to 15; a three-digit volume loses its third digit.
void InvalidVolume(std::string& strText, ChangeList& changes, RewriteList* pRewrites) {
    ForEachMarker(strText, 'V', [&](Pos nPos) {
        const stVolumeLimit limit = LimitOfVolume(
            [&strText, nPos](Pos nAfter) { return At(strText, nPos + nAfter, 0, ' '); });
        if (!limit.Changes()) return;
        const Pos nSpan = limit.bThirdDigit ? 4 : 3;
        stChange change = MakeChange(nPos, DIAGNOSTIC_KIND_VOLUME, nSpan);
        change.nCount = limit.bAboveFifteen ? 1 : 0;
        CopyWritten(change.szWritten, strText, nPos, nPos + nSpan);
        // Both digits are the "15" written for the volume, even one that
        // stood there already.
        if (limit.bAboveFifteen && pRewrites != nullptr) {
            pRewrites->push_back(stRewrite{nPos + 1, nPos});
            pRewrites->push_back(stRewrite{nPos + 2, nPos});
        }
        WriteVolumeLimit(&strText[nPos], limit);
        CopyWritten(change.szBecame, strText, nPos, nPos + 3);
        changes.push_back(change);
    });
}

// An instrument change goes with its number of up to three digits. It is told
// when it takes a byte of the music with it or leaves a digit of its number.
void Instruments(std::string& strText, ChangeList& changes) {
    ForEachMarker(strText, '@', [&](Pos nPos) {
        const char chFirst = At(strText, nPos + 1, 0, ' ');
        const bool bFirst = IsAsciiDigit(chFirst);
        const bool bSecond = IsAsciiDigit(At(strText, nPos + 2, 0, ' '));
        const bool bThird = IsAsciiDigit(At(strText, nPos + 3, 0, ' '));
        Pos nSpan = 2;
        if (bFirst && bSecond && bThird) {
            nSpan = 4;
        } else if (bFirst && bSecond) {
            nSpan = 3;
        }
        const bool bTakesMusic =
            nSpan == 2 && !bFirst && nPos + 1 < strText.size() && chFirst != ' ';
        const bool bLeavesDigit = nSpan == 4 && IsAsciiDigit(At(strText, nPos + 4, 0, ' '));
        if (bTakesMusic || bLeavesDigit) {
            stChange change = MakeChange(nPos, DIAGNOSTIC_KIND_INSTRUMENT, bLeavesDigit ? 5 : 2);
            change.nCount = bLeavesDigit ? 1 : 0;
            CopyWritten(change.szWritten, strText, nPos, nPos + (bLeavesDigit ? 5 : 2));
            changes.push_back(change);
        }
        Blank(strText, nPos, nSpan);
    });
}

}  // namespace

void RunReportingChain(std::string& strText, bool bRemoveInstruments, ChangeList& changes) {
    RunReportingChain(strText, bRemoveInstruments, changes, nullptr);
}

void RunReportingChain(std::string& strText, bool bRemoveInstruments, ChangeList& changes,
                       RewriteList* pRewrites) {
    Ampersand(strText, changes);
    CombineQuarterNotes(strText, changes, pRewrites);
    Dot(strText, changes);
    OctaveLower(strText, changes);
    Tilde(strText, changes);
    InvalidVolume(strText, changes, pRewrites);
    if (bRemoveInstruments) Instruments(strText, changes);
}

void DescribeChange(const stChange& change, std::string& strText) {
    using namespace std::string_view_literals;
    const char* const szWritten = change.szWritten;
    switch (change.kind) {
        case DIAGNOSTIC_KIND_TIE:
            strText += "tie & is dropped; the notes around it are played apart"sv;
            break;
        case DIAGNOSTIC_KIND_JOIN:
            strText += szWritten;
            strText += " is written as "sv;
            strText += change.szBecame;
            // The joined length digit is half the first one's, which is
            // longer than the two notes for an odd digit, shorter for 1; 0
            // stays 0.
            if (change.szBecame[1] == '0') {
                strText += ": a length of 0 is kept as 0 and the second note is dropped"sv;
            } else if (change.szBecame[1] == '1' && change.szWritten[1] == '1') {
                strText += ", which is shorter than the two tied notes"sv;
            } else {
                strText += ", which is longer than the two tied notes"sv;
            }
            break;
        case DIAGNOSTIC_KIND_LENGTH_DOT:
            strText += szWritten;
            strText += " loses its dot and is written as "sv;
            strText += change.szBecame;
            break;
        case DIAGNOSTIC_KIND_OCTAVE:
            strText += std::to_string(change.nCount);
            strText += " octave-down signs < in a row are written as one <"sv;
            break;
        case DIAGNOSTIC_KIND_TILDE:
            strText += szWritten;
            strText += " is removed"sv;
            break;
        case DIAGNOSTIC_KIND_VOLUME:
            strText += szWritten;
            strText += change.nCount != 0 ? " is above 15 and is written as "sv
                                          : " loses its third digit and is written as "sv;
            strText += change.szBecame;
            break;
        case DIAGNOSTIC_KIND_INSTRUMENT:
            if (change.nCount != 0) {
                strText.append(szWritten, 4);
                strText += " is removed and leaves the digit "sv;
                strText += szWritten + 4;
                strText += " behind"sv;
            } else {
                strText += "@ is removed together with the "sv;
                strText += szWritten + 1;
                strText += " after it"sv;
            }
            break;
        default:
            break;
    }
}
