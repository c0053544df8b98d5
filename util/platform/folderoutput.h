// Outputs kept inside a folder: where a name leads once every symbolic link
// on its way is followed, and an output file opened there without following
// any link again, so that a link changed between the look and the write
// cannot send the bytes elsewhere. The platform layer implements it.
#pragma once

#include <memory>
#include <string>

#include "util/bytesink.h"
#include "util/fileidentity.h"

/// The full path that a file written at `strPath` (UTF-8) ends up at, every
/// symbolic link on the way followed, also a dangling one at its end; empty
/// when it cannot be told (a folder on the way is missing).
std::string FinalPlaceOf(const std::string& strPath);

/// Whether the place `strPlace` is inside the folder `strFolder`, or in a
/// folder below it (both as FinalPlaceOf gives them).
bool PlaceIsInside(const std::string& strPlace, const std::string& strFolder);

enum class FolderOutputError { NONE, CANNOT_CREATE, SAME_AS_INPUT, NOT_REGULAR };

/// Opens the output at `strPlace`, inside `strFolder` (both as FinalPlaceOf
/// gives them), as an output file is opened (written to a temporary file
/// beside it, which Commit moves over it), following no symbolic link from
/// `strFolder` on: a folder on the way, or the file, that has become a link
/// since it was looked at fails the open, and Commit gives the new file the
/// name itself, whatever the name has become meanwhile. An existing file
/// that is not a regular one (a FIFO) is refused, as is the file `pInput`
/// (may be null) names. Null on a failure, which `error` says.
std::unique_ptr<ByteSink> OpenOutputInFolder(const std::string& strFolder,
                                             const std::string& strPlace,
                                             const stFileIdentity* pInput,
                                             FolderOutputError& error);
