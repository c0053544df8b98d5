// Where the bytes of an MSD file go: a file on disk or a string in memory.
// Nothing becomes the output until the sink is committed, so an unfinished
// conversion never replaces what was there before.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "util/fileidentity.h"

class ByteSink {
  public:
    virtual ~ByteSink() = default;
    /// Appends bytes; false on a write error.
    virtual bool Write(const char* pData, std::size_t nSize) = 0;
    /// Makes everything written safe to take the output's place (every byte
    /// written and on the disk) without taking it yet; false if that fails,
    /// when the caller discards the sink and the previous output stays.
    virtual bool Seal() { return true; }
    /// Makes everything written the output, sealing it first if it was not;
    /// false if that fails.
    virtual bool Commit() = 0;
    /// Drops everything written; the previous output stays as it was. After a
    /// Commit, drops only what `KeepPrevious` kept.
    virtual void Discard() = 0;
    /// Before Commit: keeps the output it is to replace under a second name,
    /// so that `Undo` can put it back; false if that fails, when the caller
    /// discards the sink and the previous output stays. A sink that cannot
    /// undo keeps nothing and says true.
    virtual bool KeepPrevious() { return true; }
    /// After a Commit that followed `KeepPrevious`: puts the previous output
    /// back in its place, or removes the new one where there was none; false
    /// when that fails, or when the sink cannot undo.
    virtual bool Undo() { return false; }
    /// True when `Discard` really drops what was written, so that bytes may be
    /// written before it is known whether the output will be kept.
    virtual bool Discardable() const { return true; }
};

class MemorySink : public ByteSink {
  public:
    /// `strText` receives the bytes on Commit. A sink made without
    /// `bCanDiscard` is taken for one that cannot drop what it was given,
    /// like a pipe, and is written to only once the output is complete.
    explicit MemorySink(std::string& strText, bool bCanDiscard = true)
        : strTarget(strText), bDiscardable(bCanDiscard) {}
    bool Write(const char* pData, std::size_t nSize) override;
    bool Commit() override;
    void Discard() override { strPending.clear(); }
    bool Discardable() const override { return bDiscardable; }

  private:
    std::string& strTarget;
    std::string strPending;
    bool bDiscardable;
};

/// An output file; the platform layer implements it. A regular file (new or
/// existing, also through a symbolic link) is written to a temporary file
/// beside it, which Commit moves over it once every byte is on disk. Anything
/// else that exists (a terminal, a pipe, a device) is written directly.
class FileSink : public ByteSink {
  public:
    enum class OpenError { NONE, CANNOT_CREATE, SAME_AS_INPUT };

    /// Prepares writing `strPath` (UTF-8). `pInput`, when given, is the
    /// identity of the input file, which the output must not be.
    static std::unique_ptr<FileSink> Open(const std::string& strPath, const stFileIdentity* pInput,
                                          OpenError& error);
    /// True when the bytes go to a file of their own that takes the target's
    /// place on Commit; false for a terminal, a pipe or a device.
    virtual bool Staged() const = 0;
};

/// While one lives, the outputs committed in it take their places together:
/// another run of the program committing an output in the folder of
/// `strOutputPath` waits for it, an interrupt waits until it ends, and the
/// folders of the outputs are synced, so that their new names survive a power
/// cut, when it ends. The platform layer implements it.
class CommitSection {
  public:
    explicit CommitSection(const std::string& strOutputPath);
    ~CommitSection();
    CommitSection(const CommitSection&) = delete;
    CommitSection& operator=(const CommitSection&) = delete;
    /// Syncs the folders and ends the section; false when a folder could not
    /// be synced: the outputs are in place, but may not be after a power cut.
    bool Finish();

  private:
    struct stHeld;
    std::unique_ptr<stHeld> pHeld;
};
