// Where the files of a conversion are read and written: on the disk, or in
// memory for a face that holds them itself.
#pragma once

#include <memory>
#include <string>

#include "util/bytesink.h"
#include "util/bytesource.h"
#include "util/fileidentity.h"

/// The files a conversion reads and writes.
enum class FileRole { SCORE, CUSTOM_MML, MSD, MAP };

class FileStore {
  public:
    virtual ~FileStore() = default;
    /// On the disk the converter opens the score and the MSD file by name
    /// itself, with the checks files on disk need, and the outputs are
    /// compared with the inputs before any work.
    virtual bool OnDisk() const = 0;
    /// Whether the store keeps a file of `role` that is written; a map it
    /// does not keep is written nowhere, and the conversion is a plain one.
    virtual bool Keeps(FileRole role) const = 0;
    /// The file of `role` named `strName`, to read; null when it cannot be.
    virtual std::unique_ptr<ByteSource> Read(FileRole role, const std::string& strName) = 0;
    /// The file of `role` named `strName`, to write, which may be neither of
    /// the files `pScore` names (may be null); null when it cannot be created.
    /// A file on disk replaces the one of its name only when it is placed.
    virtual std::unique_ptr<ByteSink> Write(FileRole role, const std::string& strName,
                                            const stFileIdentity* pScore) = 0;
};
