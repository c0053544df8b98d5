// Where the bytes of a score or a custom MML file come from: a file on disk
// or a text already in memory (tests, benchmarks and the fuzz target).
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    /// Reads up to `nSize` bytes into `pBuffer`. Returns the number read, 0 at
    /// the end of the data, or -1 on a read error.
    virtual long Read(char* pBuffer, std::size_t nSize) = 0;
};

class MemorySource : public ByteSource {
  public:
    explicit MemorySource(std::string_view svText) : svText(svText) {}
    long Read(char* pBuffer, std::size_t nSize) override;

  private:
    std::string_view svText;
    std::size_t nPos = 0;
};

class FileSource : public ByteSource {
  public:
    /// Opens `strPath` for reading. Returns null when it cannot be opened or
    /// when it is a directory, which holds no text to read.
    static std::unique_ptr<FileSource> Open(const std::string& strPath);
    /// Takes over the open descriptor `nFd`, whose status is `fileStatus`.
    FileSource(int nFd, const struct stat& fileStatus) : nFd(nFd), fileStatus(fileStatus) {}
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    long Read(char* pBuffer, std::size_t nSize) override;
    /// The opened file's status, for telling whether another path names it.
    const struct stat& Status() const { return fileStatus; }

  private:
    int nFd;
    struct stat fileStatus;
};
