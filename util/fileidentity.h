// What tells two names of one file apart from two files: the volume and the
// file's number on it, as the platform gives them.
#pragma once

#include <cstdint>
#include <string>

struct stFileIdentity {
    bool bRegular = false;      // a regular file, not a terminal, pipe or device
    std::uint64_t nVolume = 0;  // the device or volume the file lives on
    std::uint64_t nFile = 0;    // the file's number on that volume
};

/// True when both identities name the same regular file.
inline bool SameRegularFile(const stFileIdentity& left, const stFileIdentity& right) {
    return left.bRegular && right.bRegular && left.nVolume == right.nVolume &&
           left.nFile == right.nFile;
}

/// The identity of the file `strPath` (UTF-8) names, through links; false
/// when it names none. The platform layer implements it.
bool IdentityOfPath(const std::string& strPath, stFileIdentity& identity);

/// Where a file created under the name `strPath` (UTF-8) would be, as a full
/// path that any other name of that place gives too, links followed; empty
/// when it cannot be told. The platform layer implements it.
std::string CreationPlaceOf(const std::string& strPath);
