// Where the bytes of an MSD file go: a file on disk or a string in memory.
// Nothing becomes the output until the sink is committed, so an unfinished
// conversion never replaces what was there before.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <string>

class ByteSink {
  public:
    virtual ~ByteSink() = default;
    /// Appends bytes; false on a write error.
    virtual bool Write(const char* pData, std::size_t nSize) = 0;
    /// Makes everything written the output; false if that fails.
    virtual bool Commit() = 0;
    /// Drops everything written; the previous output stays as it was.
    virtual void Discard() = 0;
    /// True when `Discard` really drops what was written, so that bytes may be
    /// written before it is known whether the output will be kept.
    virtual bool Discardable() const { return true; }
};

class MemorySink : public ByteSink {
  public:
    /// `strTarget` receives the bytes on Commit. A sink made not
    /// `bDiscardable` is taken for one that cannot drop what it was given,
    /// like a pipe, and is written to only once the output is complete.
    explicit MemorySink(std::string& strTarget, bool bDiscardable = true)
        : strTarget(strTarget), bDiscardable(bDiscardable) {}
    bool Write(const char* pData, std::size_t nSize) override;
    bool Commit() override;
    void Discard() override { strPending.clear(); }
    bool Discardable() const override { return bDiscardable; }

  private:
    std::string& strTarget;
    std::string strPending;
    bool bDiscardable;
};

/// An output file. A regular file (new or existing, also through a symbolic
/// link) is written to a temporary file beside it, which Commit moves over it
/// once every byte is on disk. Anything else that exists (a terminal, a pipe, a
/// device) is written directly.
class FileSink : public ByteSink {
  public:
    enum class OpenError { NONE, CANNOT_CREATE, SAME_AS_INPUT };

    /// Prepares writing `strPath`. `pInputStatus`, when given, is the status of
    /// the input file, which the output must not be.
    static std::unique_ptr<FileSink> Open(const std::string& strPath,
                                          const struct stat* pInputStatus, OpenError& error);

    FileSink(int nFd, std::string strTempPath, std::string strTargetPath, bool bKeepMode,
             mode_t nMode);
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    bool Write(const char* pData, std::size_t nSize) override;
    bool Commit() override;
    void Discard() override;
    /// False for a terminal, a pipe or a device, which are written directly.
    bool Discardable() const override { return !strTempPath.empty(); }

  private:
    int nFd;
    std::string strTempPath;    // empty when writing directly
    std::string strTargetPath;  // the file the temporary file replaces
    bool bKeepMode;             // give the replaced file's permission bits back
    mode_t nMode;
    off_t nWritten = 0;  // bytes written so far
    off_t nFlushed = 0;  // bytes already handed to the disk
};
