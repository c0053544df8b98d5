// The identity of an open Windows file: its volume serial number and file
// index, which are the same under every name of the file.
#pragma once

#include <windows.h>

#include "util/fileidentity.h"

/// The identity of the file `hFile` is open on; not regular unless it is a
/// file on a disk that is no directory.
inline stFileIdentity IdentityOfHandle(HANDLE hFile) {
    stFileIdentity identity;
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(hFile) != FILE_TYPE_DISK || !::GetFileInformationByHandle(hFile, &info)) {
        return identity;
    }
    identity.bRegular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    identity.nVolume = info.dwVolumeSerialNumber;
    identity.nFile = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return identity;
}
