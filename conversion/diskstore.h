// The files of a conversion on the disk, by their names.
#pragma once

#include "conversion/filestore.h"

class DiskStore : public FileStore {
  public:
    bool OnDisk() const override { return true; }
    bool Keeps(FileRole /*role*/) const override { return true; }
    std::unique_ptr<ByteSource> Read(FileRole role, const std::string& strName) override;
    /// Written on a thread of its own while the conversion goes on.
    std::unique_ptr<ByteSink> Write(FileRole role, const std::string& strName,
                                    const stFileIdentity* pScore) override;
};
