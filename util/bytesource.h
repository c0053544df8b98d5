// Where the bytes of a score or a custom MML file come from: a file on disk
// or a text already in memory (tests, benchmarks and the fuzz target).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "util/fileidentity.h"

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    /// Reads up to `nSize` bytes into `pBuffer`. Returns the number read, 0 at
    /// the end of the data, or -1 on a read error.
    virtual long Read(char* pBuffer, std::size_t nSize) = 0;
};

class MemorySource : public ByteSource {
  public:
    explicit MemorySource(std::string_view svBytes) : svText(svBytes) {}
    long Read(char* pBuffer, std::size_t nSize) override;

  private:
    std::string_view svText;
    std::size_t nPos = 0;
};

/// A file opened for reading, as bytes. The platform layer implements it.
class FileSource : public ByteSource {
  public:
    /// The most bytes read from a file whose size the system does not tell
    /// (a pipe, a device, a file of /proc that says 0 bytes); a read past
    /// them fails, so that an endless file ends the run with a read error.
    static constexpr std::uint64_t kMostUnsizedBytes = std::uint64_t{256} << 20;

    /// Opens `strPath` (UTF-8) for reading. Returns null when it cannot be
    /// opened or when it is a directory, which holds no text to read.
    static std::unique_ptr<FileSource> Open(const std::string& strPath);
    /// The opened file's identity, for telling whether another path names it.
    virtual const stFileIdentity& Identity() const = 0;
};
