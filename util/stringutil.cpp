// Byte-string helpers. Only the space is blank and only ASCII letters change
// case, so results never depend on the locale.
#include "util/stringutil.h"

#include <algorithm>

void trim(std::string& str) {
    const std::string::size_type nLast = str.find_last_not_of(' ');
    if (nLast == std::string::npos) {
        str.clear();
        return;
    }
    str.erase(nLast + 1);
    str.erase(0, str.find_first_not_of(' '));
}

void charcase(std::string& str, CharCase charCase) {
    // The length never changes, so the bytes are converted where they stand.
    if (charCase == UPPERCASE) {
        for (char& ch : str) {
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        }
    } else {
        for (char& ch : str) {
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        }
    }
}

void remove(std::string& str, char chChar) {
    str.erase(std::remove(str.begin(), str.end(), chChar), str.end());
}
