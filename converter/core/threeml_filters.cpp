// The filter chain: rewrites a channel's MML from the score's dialect into the
// MSD dialect. Every filter walks its marker from left to right and only turns
// bytes into spaces or overwrites them in place, so positions stay valid; the
// chain's last step deletes the spaces. A read outside the text yields the
// substitute byte given at each read, which never passes the test it feeds.
#include <algorithm>

#include "converter/core/threeml.h"
#include "converter/plain/blockfilters.h"
#include "converter/plain/volumelimit.h"
#include "util/bytescan.h"
#include "util/stringutil.h"

namespace {

using Pos = std::string::size_type;

// A tilde command goes with the one or two characters after it.
void DropTildes(std::string& strToken) {
    bytescan::ForEach(strToken, '~', [&strToken](Pos nCharPos) {
        if (nCharPos < 2) return;
        const char nSecondDigit = CharAt(strToken, nCharPos + 2, ' ');
        Blank(strToken, nCharPos, IsAsciiDigit(nSecondDigit) ? 3 : 2);
    });
}

// A volume above 15 is limited to 15; a three-digit volume loses its third digit.
void LimitVolumes(std::string& strToken) {
    bytescan::ForEach(strToken, 'V', [&strToken](Pos nCharPos) {
        const stVolumeLimit limit = LimitOfVolume(
            [&strToken, nCharPos](Pos nAfter) { return CharAt(strToken, nCharPos + nAfter, ' '); });
        WriteVolumeLimit(&strToken[nCharPos], limit);
    });
}

// An instrument change goes with its number of up to three digits.
void DropInstruments(std::string& strToken) {
    bytescan::ForEach(strToken, '@', [&strToken](Pos nCharPos) {
        const bool bFirst = IsAsciiDigit(CharAt(strToken, nCharPos + 1, ' '));
        const bool bSecond = IsAsciiDigit(CharAt(strToken, nCharPos + 2, ' '));
        const bool bThird = IsAsciiDigit(CharAt(strToken, nCharPos + 3, ' '));
        Pos nSpan = 2;
        if (bFirst && bSecond && bThird) {
            nSpan = 4;
        } else if (bFirst && bSecond) {
            nSpan = 3;
        }
        Blank(strToken, nCharPos, nSpan);
    });
}

}  // namespace

void ThreeML::FilterValue(std::string& strToken) {
    remove(strToken, ' ');
    FilterSection(strToken);
}

void ThreeML::FilterSection(std::string& strText) {
    FilterChannelMML(strText, GetRemoveInstruments());
}

void ThreeML::FilterChannelMML(std::string& strText, bool bRemoveInstruments) {
    // The same bytes as the chain, in fewer passes. The first filter is left
    // out: every tie it drops, after a letter or a dot, is one the next drops
    // too, since no join follows a letter or a dot, and a dropped tie reads
    // to the next as it would have read as a tie, neither a note nor a digit.
    // The length dots and the octave runs read nothing the other changes,
    // and the three are made in one pass over the blocks where it can.
    CombineTiedNotesAndDropDotsAndOctaves(strText);
    // Most music has no tilde: one search of the library's finds that faster
    // than the filter's own walk.
    if (strText.find('~') != std::string::npos) DropTildes(strText);
    LimitVolumes(strText);
    if (bRemoveInstruments) DropInstruments(strText);
    remove(strText, ' ');
}

void ThreeML::RunFilters(std::string& strToken) {
    AmpersandFilter(strToken);
    CombineQuarterNotesFilter(strToken);
    DotFilter(strToken);
    OctaveLowerFilter(strToken);
    TildeFilter(strToken);
    InvalidVolumeFilter(strToken);
    if (GetRemoveInstruments()) InstrumentsFilter(strToken);
}

// A tie right after a note letter or a dot is dropped.
void ThreeML::AmpersandFilter(std::string& strToken) {
    DropTiesAfterNotes(strToken);
}

// Two equal notes of the same one-digit length tied together become one note
// of half the length number; every other tie is dropped.
void ThreeML::CombineQuarterNotesFilter(std::string& strToken) {
    CombineTiedNotes(strToken);
}

// The dot after a length command L with a one- or two-digit value is dropped.
void ThreeML::DotFilter(std::string& strToken) {
    DropLengthDots(strToken);
}

// A run of octave-down commands shrinks to one.
void ThreeML::OctaveLowerFilter(std::string& strToken) {
    ShortenOctaveRuns(strToken);
}

// A tilde command goes with the one or two characters after it.
void ThreeML::TildeFilter(std::string& strToken) {
    DropTildes(strToken);
}

// A volume above 15 is limited to 15; a three-digit volume loses its third digit.
void ThreeML::InvalidVolumeFilter(std::string& strToken) {
    LimitVolumes(strToken);
}

// An instrument change goes with its number of up to three digits.
void ThreeML::InstrumentsFilter(std::string& strToken) {
    DropInstruments(strToken);
}
