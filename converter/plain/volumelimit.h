// The volume rule every filter chain shares: a volume above 15 is limited to
// 15, and a three-digit volume loses its third digit.
#pragma once

#include "util/stringutil.h"

/// What a volume does to the bytes after its "V".
struct stVolumeLimit {
    /// The third byte is a digit, which is blanked.
    bool bThirdDigit = false;
    /// The first two bytes become "15".
    bool bAboveFifteen = false;

    /// True when the volume changes a byte.
    bool Changes() const { return bThirdDigit || bAboveFifteen; }
};

/// The limit of the volume whose "V" is followed by the bytes `byteAfter(1)`,
/// `byteAfter(2)` and `byteAfter(3)`, a space standing for a byte past the text.
/// Without a second digit the volume reads as "00" and nothing changes: the
/// second byte is read first, the others only when it is a digit.
template <class ByteAfter>
inline stVolumeLimit LimitOfVolume(ByteAfter byteAfter) {
    stVolumeLimit limit;
    const char chSecond = byteAfter(2);
    if (!IsAsciiDigit(chSecond)) return limit;
    const char chFirst = byteAfter(1);
    const char chThird = byteAfter(3);
    limit.bThirdDigit = IsAsciiDigit(chThird);
    int nValue = 0;
    if (IsAsciiDigit(chFirst)) {
        nValue = (chFirst - '0') * 10 + (chSecond - '0');
        if (limit.bThirdDigit) nValue = nValue * 10 + (chThird - '0');
    } else {
        // A sign, a blank or another byte first: read as the C library would.
        const char szDigits[4] = {chFirst, chSecond, limit.bThirdDigit ? chThird : '\0', '\0'};
        nValue = ParseLeadingInt(szDigits);
    }
    limit.bAboveFifteen = nValue > 15;
    return limit;
}

/// Writes `limit` into the bytes after the "V" at `pVolume`: only bytes the
/// limit read as digits, which lie inside the text.
inline void WriteVolumeLimit(char* pVolume, stVolumeLimit limit) {
    if (limit.bThirdDigit) pVolume[3] = ' ';
    if (limit.bAboveFifteen) {
        pVolume[1] = '1';
        pVolume[2] = '5';
    }
}
