// Output files on POSIX: a regular file is replaced whole by a temporary file
// beside it, on Linux one without a name until it is complete; a terminal, a
// pipe or a device is written directly.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "util/bytesink.h"
#include "util/platform/linkpath_posix.h"
#include "util/platform/tempfileseam.h"

namespace {

// Set through the test seam: named temporary files even where unnamed ones
// exist, a stop after the first output placed in a commit section, and the
// step of a commit section that fails as in a full folder (0 for none).
bool bForceNamedTemp = false;
bool bStopBetweenPlaces = false;
int nFailingStep = 0;
int nFailingError = ENOSPC;  // what the failing step says
int nStepsInSection = 0;

// Whether a commit section is open, and whether it has placed an output.
bool bInSection = false;
bool bPlacedInSection = false;

// The bytes a temporary name adds to the target's name: "." before it, and
// "." with eight hexadecimal digits and ".tmp" after it.
constexpr std::size_t kTempNameExtra = 14;
// The most of the target's name a temporary name keeps, short enough for any
// file system, however long the target's name.
constexpr std::size_t kTempNameKept = 180;

// A fresh name for a temporary file beside `strTarget`, keeping at most
// `nKept` bytes of its name.
std::string TempNameFor(const std::string& strTarget, std::size_t nKept) {
    static std::mt19937 generator{std::random_device{}()};
    char szSuffix[16];
    std::snprintf(szSuffix, sizeof szSuffix, "%08x.tmp",
                  static_cast<unsigned>(generator() & 0xffffffffu));
    return DirectoryOf(strTarget) + "/." + NameOf(strTarget).substr(0, nKept) + "." + szSuffix;
}

// The temporary files being written (an MSD file and its source map, and the
// old map kept aside while the pair is placed), removed if a signal ends the
// program before the output is complete, so that no partial file is left
// behind: every signal whose default is to end the program, but those that
// cannot be caught and those the caller ignores or handles itself.
constexpr int kCleanupSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
constexpr int kPendingSlots = 4;
char szPendingTemp[kPendingSlots][PATH_MAX + 1];
volatile std::sig_atomic_t bPendingTemp[kPendingSlots] = {};

// The signals above, with the real-time ones where there are any.
sigset_t CleanupSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int nSignal : kCleanupSignals) sigaddset(&signals, nSignal);
#ifdef SIGRTMIN
    for (int nSignal = SIGRTMIN; nSignal <= SIGRTMAX; ++nSignal) sigaddset(&signals, nSignal);
#endif
    return signals;
}

extern "C" void RemovePendingTempAndDie(int nSignal) {
    for (int nSlot = 0; nSlot < kPendingSlots; ++nSlot) {
        if (bPendingTemp[nSlot]) ::unlink(szPendingTemp[nSlot]);
    }
    std::signal(nSignal, SIG_DFL);
    std::raise(nSignal);
}

void SetPendingTemp(const std::string& strTempPath) {
    static const bool bInstalled = [] {
        const sigset_t signals = CleanupSignals();
        for (int nSignal = 1; nSignal < NSIG; ++nSignal) {
            if (sigismember(&signals, nSignal) != 1) continue;
            struct sigaction previous {};
            // A signal the caller chose to ignore (nohup) stays ignored, and
            // one that has a handler already keeps it.
            if (::sigaction(nSignal, nullptr, &previous) != 0 ||
                (previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL) {
                continue;
            }
            struct sigaction action {};
            action.sa_handler = RemovePendingTempAndDie;
            // One signal at a time: the first removes the files and ends it.
            action.sa_mask = signals;
            ::sigaction(nSignal, &action, nullptr);
        }
        return true;
    }();
    (void)bInstalled;
    if (strTempPath.size() > PATH_MAX) return;
    for (int nSlot = 0; nSlot < kPendingSlots; ++nSlot) {
        if (bPendingTemp[nSlot]) continue;
        std::memcpy(szPendingTemp[nSlot], strTempPath.c_str(), strTempPath.size() + 1);
        bPendingTemp[nSlot] = 1;
        return;
    }
}

void ClearPendingTemp(const std::string& strTempPath) {
    for (int nSlot = 0; nSlot < kPendingSlots; ++nSlot) {
        if (bPendingTemp[nSlot] && strTempPath == szPendingTemp[nSlot]) bPendingTemp[nSlot] = 0;
    }
}

// Holds signals until it goes out of scope: the cleanup signals, so that a
// temporary file and what is known of it never disagree, or every signal
// that can be held, so that a few calls are done with or not at all.
class SignalsHeld {
  public:
    explicit SignalsHeld(bool bEvery) {
        sigset_t signals = CleanupSignals();
        if (bEvery) sigfillset(&signals);
        ::sigprocmask(SIG_BLOCK, &signals, &previousMask);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previousMask, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t previousMask;
};

int CreateTempFile(const std::string& strTarget, std::size_t nKept, std::string& strTempPath) {
    for (int nTry = 0; nTry < 100; ++nTry) {
        strTempPath = TempNameFor(strTarget, nKept);
        // The signals that remove the file wait until it is known to be ours.
        const SignalsHeld held(false);
        // 0666 less the umask: the permissions of any newly created file.
        const int nFd = ::open(strTempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        const int nError = errno;
        if (nFd >= 0) SetPendingTemp(strTempPath);
        if (nFd >= 0 || nError != EEXIST) return nFd;
    }
    return -1;
}

#ifdef O_TMPFILE
std::string ProcPathOf(int nFd) {
    return "/proc/self/fd/" + std::to_string(nFd);
}

// An unnamed file in `strDirectory`, which the kernel removes by itself when
// the program ends before giving it a name; -1 when there is none. Like a
// new named file, it gets 0666 less the umask.
int OpenUnnamedFile(const std::string& strDirectory) {
    const int nFd = ::open(strDirectory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (nFd < 0) return -1;
    // It is named through /proc (a link by descriptor alone needs a privilege
    // users seldom have): without /proc it could never become the output.
    if (::access(ProcPathOf(nFd).c_str(), F_OK) != 0) {
        ::close(nFd);
        return -1;
    }
    return nFd;
}

#endif

// A step of a commit section that gives a file a name or syncs a folder: the
// test seam may make it fail, as a full folder would.
bool StepFails() {
    if (!bInSection || nFailingStep == 0 || ++nStepsInSection != nFailingStep) return false;
    errno = nFailingError;
    return true;
}

int StepLink(const std::string& strFrom, const std::string& strTo, int nFlags) {
    if (StepFails()) return -1;
    return ::linkat(AT_FDCWD, strFrom.c_str(), AT_FDCWD, strTo.c_str(), nFlags);
}

int StepRename(const std::string& strFrom, const std::string& strTo) {
    if (StepFails()) return -1;
    return ::rename(strFrom.c_str(), strTo.c_str());
}

// Syncs the folder `strFolder`, so that the names just given in it survive
// a power cut. A folder that cannot be opened for reading, or a file system
// that syncs no folders, leaves nothing to do.
bool SyncFolder(const std::string& strFolder) {
    if (StepFails()) return false;
    const int nFd = ::open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (nFd < 0) return true;
    const bool bSynced = ::fsync(nFd) == 0 || errno == EINVAL;
    ::close(nFd);
    return bSynced;
}

// The folders a commit section syncs at its end.
std::vector<std::string> sectionFolders;

// An output has taken its place at `strTarget`: its folder is synced now, or
// at the end of the commit section.
bool FolderPlaced(const std::string& strTarget) {
    const std::string strFolder = DirectoryOf(strTarget);
    if (!bInSection) return SyncFolder(strFolder);
    if (std::find(sectionFolders.begin(), sectionFolders.end(), strFolder) == sectionFolders.end())
        sectionFolders.push_back(strFolder);
    if (!bPlacedInSection && bStopBetweenPlaces) ::raise(SIGSTOP);
    bPlacedInSection = true;
    return true;
}

// True for the null device, under whatever name: it may be given the MSD
// file as it is made, since a failure later leaves nothing there to destroy.
bool IsNullDevice(const struct stat& status) {
    struct stat nullStatus {};
    return S_ISCHR(status.st_mode) && ::stat("/dev/null", &nullStatus) == 0 &&
           S_ISCHR(nullStatus.st_mode) && status.st_rdev == nullStatus.st_rdev;
}

enum Staging {
    STAGING_NULL,    // the null device, which keeps nothing it is given
    STAGING_DIRECT,  // a terminal, a pipe or a device, written as it comes
    STAGING_NAMED,   // a named temporary file, moved over the target
    STAGING_UNNAMED  // an unnamed file, named and moved over the target at commit
};

class PosixFileSink : public FileSink {
  public:
    PosixFileSink(int nOpenFd, Staging how, std::string strTemp, std::string strTarget,
                  bool bTargetExists, mode_t nTargetMode, std::size_t nNameKept)
        : nFd(nOpenFd),
          staging(how),
          strTempPath(std::move(strTemp)),
          strTargetPath(std::move(strTarget)),
          bKeepMode(bTargetExists),
          nMode(nTargetMode),
          nKept(nNameKept) {}
    ~PosixFileSink() override { Discard(); }
    PosixFileSink(const PosixFileSink&) = delete;
    PosixFileSink& operator=(const PosixFileSink&) = delete;

    bool Write(const char* pData, std::size_t nSize) override;
    bool Seal() override;
    bool Commit() override;
    void Discard() override;
    bool KeepPrevious() override;
    bool Undo() override;
    /// False for a terminal, a pipe or a device, which are written directly;
    /// true for the null device, where nothing written can do harm.
    bool Discardable() const override { return staging != STAGING_DIRECT; }
    bool Staged() const override { return staging == STAGING_NAMED || staging == STAGING_UNNAMED; }

  private:
    bool CommitNamed();
    bool CommitUnnamed();

    int nFd;
    Staging staging;
    std::string strTempPath;    // the named temporary file, while there is one
    std::string strTargetPath;  // the file the temporary file replaces
    bool bKeepMode;             // the target exists: give its permission bits back
    mode_t nMode;
    std::size_t nKept;                    // the most of the target's name a temporary name keeps
    bool bKept = false;                   // KeepPrevious was done: Undo can follow a commit
    std::string strKeptPath;              // the old file's second name, while there is one
    bool bSealed = false;                 // every byte on the disk, the mode given back
    off_t nWritten = 0;                   // bytes written so far
    [[maybe_unused]] off_t nFlushed = 0;  // bytes handed to the disk (Linux)
};

}  // namespace

void ForceNamedTempFiles(bool bForce) {
    bForceNamedTemp = bForce;
}

void StopBetweenPlaces(bool bStop) {
    bStopBetweenPlaces = bStop;
}

void FailCommitStep(int nStep, int nError) {
    nFailingStep = nStep;
    nFailingError = nError;
}

struct CommitSection::stHeld {
    sigset_t previousMask;
    int nLockFd = -1;
    bool bFinished = false;
};

CommitSection::CommitSection(const std::string& strOutputPath) : pHeld(std::make_unique<stHeld>()) {
    // No signal ends the program halfway: it waits until every output is in
    // place, and then ends it as it would have.
    sigset_t every;
    sigfillset(&every);
    ::sigprocmask(SIG_BLOCK, &every, &pHeld->previousMask);
    // Runs on one output wait for each other on its folder: an advisory lock,
    // which a folder that cannot be read for it goes without.
    pHeld->nLockFd = ::open(DirectoryOf(strOutputPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (pHeld->nLockFd >= 0 && ::flock(pHeld->nLockFd, LOCK_EX) != 0) {
        ::close(pHeld->nLockFd);
        pHeld->nLockFd = -1;
    }
    bInSection = true;
    bPlacedInSection = false;
    nStepsInSection = 0;
    sectionFolders.clear();
}

CommitSection::~CommitSection() {
    Finish();
}

bool CommitSection::Finish() {
    if (pHeld->bFinished) return true;
    pHeld->bFinished = true;
    bool bSynced = true;
    for (const std::string& strFolder : sectionFolders) bSynced = SyncFolder(strFolder) && bSynced;
    sectionFolders.clear();
    bInSection = false;
    if (pHeld->nLockFd >= 0) ::close(pHeld->nLockFd);  // and the lock goes with it
    ::sigprocmask(SIG_SETMASK, &pHeld->previousMask, nullptr);
    return bSynced;
}

std::unique_ptr<FileSink> FileSink::Open(const std::string& strPath, const stFileIdentity* pInput,
                                         OpenError& error) {
    error = OpenError::CANNOT_CREATE;
    struct stat targetStatus {};
    const bool bExists = ::stat(strPath.c_str(), &targetStatus) == 0;
    // A name too long, or a folder that is missing or cannot be searched, is
    // found now rather than when the output takes its name.
    if (!bExists && errno != ENOENT) return nullptr;
    std::string strTarget = strPath;
    if (bExists) {
        // Writing the score's own file would destroy it before it is read; a
        // terminal or pipe that is both input and output is harmless.
        stFileIdentity target;
        target.bRegular = S_ISREG(targetStatus.st_mode);
        target.nVolume = static_cast<std::uint64_t>(targetStatus.st_dev);
        target.nFile = static_cast<std::uint64_t>(targetStatus.st_ino);
        if (pInput != nullptr && SameRegularFile(*pInput, target)) {
            error = OpenError::SAME_AS_INPUT;
            return nullptr;
        }
        if (!S_ISREG(targetStatus.st_mode)) {
            const int nFd = ::open(strPath.c_str(), O_WRONLY | O_CLOEXEC);
            if (nFd < 0) return nullptr;
            error = OpenError::NONE;
            return std::make_unique<PosixFileSink>(
                nFd, IsNullDevice(targetStatus) ? STAGING_NULL : STAGING_DIRECT, std::string(),
                strPath, false, 0, kTempNameKept);
        }
        if (char* szReal = ::realpath(strPath.c_str(), nullptr)) {
            strTarget = szReal;
            std::free(szReal);
        }
        // The file must be writable as it stands, or it is not ours to replace.
        const int nProbe = ::open(strTarget.c_str(), O_WRONLY | O_CLOEXEC);
        if (nProbe < 0) return nullptr;
        ::close(nProbe);
    } else {
        strTarget = FollowDanglingLink(strPath);
        struct stat linkedStatus {};
        if (::lstat(strTarget.c_str(), &linkedStatus) != 0 && errno != ENOENT) return nullptr;
    }
    const mode_t nMode = targetStatus.st_mode & 07777;
    // The name must be one that can be replaced next time too: the temporary
    // names beside it fit the folder's longest name, and with the folder's
    // whole path they fit the longest path.
    std::size_t nKept = kTempNameKept;
    const long nNameMax = ::pathconf(DirectoryOf(strTarget).c_str(), _PC_NAME_MAX);
    if (nNameMax > 0 && static_cast<std::size_t>(nNameMax) < kTempNameKept + kTempNameExtra) {
        if (static_cast<std::size_t>(nNameMax) <= kTempNameExtra) return nullptr;
        nKept = static_cast<std::size_t>(nNameMax) - kTempNameExtra;
    }
    char* szFolder = ::realpath(DirectoryOf(strTarget).c_str(), nullptr);
    if (szFolder == nullptr) return nullptr;
    const std::size_t nLongest =
        std::strlen(szFolder) + 1 + std::min(NameOf(strTarget).size(), nKept) + kTempNameExtra;
    std::free(szFolder);
    if (nLongest >= PATH_MAX || TempNameFor(strTarget, nKept).size() >= PATH_MAX) return nullptr;
#ifdef O_TMPFILE
    if (!bForceNamedTemp) {
        const int nFd = OpenUnnamedFile(DirectoryOf(strTarget));
        if (nFd >= 0) {
            error = OpenError::NONE;
            return std::make_unique<PosixFileSink>(nFd, STAGING_UNNAMED, std::string(), strTarget,
                                                   bExists, nMode, nKept);
        }
        // A kernel or a file system without unnamed files says EOPNOTSUPP,
        // EISDIR or EINVAL; whatever the reason, the named file is tried next,
        // and a fault of the folder itself (none, no permission, read-only)
        // stops it in the same way.
    }
#endif
    std::string strTempPath;
    const int nFd = CreateTempFile(strTarget, nKept, strTempPath);
    if (nFd < 0) return nullptr;
    error = OpenError::NONE;
    return std::make_unique<PosixFileSink>(nFd, STAGING_NAMED, strTempPath, strTarget, bExists,
                                           nMode, nKept);
}

bool PosixFileSink::Write(const char* pData, std::size_t nSize) {
    while (nSize > 0) {
        const ssize_t nCount = ::write(nFd, pData, nSize);
        if (nCount < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        pData += nCount;
        nSize -= static_cast<std::size_t>(nCount);
        nWritten += nCount;
    }
#ifdef __linux__
    // Start writing a large output to the disk while the conversion goes on,
    // so that the final sync in Commit has little left to wait for.
    constexpr off_t kFlushStep = off_t{8} << 20;
    if (staging != STAGING_DIRECT && staging != STAGING_NULL && nWritten - nFlushed >= kFlushStep) {
        ::sync_file_range(nFd, nFlushed, nWritten - nFlushed, SYNC_FILE_RANGE_WRITE);
        nFlushed = nWritten;
    }
#endif
    return true;
}

bool PosixFileSink::Seal() {
    if (nFd < 0) return false;
    if (bSealed || staging == STAGING_DIRECT || staging == STAGING_NULL) return true;
    // Every byte is on the disk before the file takes the target's place, so
    // after a crash the path holds either the old file or the new one, each
    // of them complete.
    bSealed = ::fsync(nFd) == 0 && (!bKeepMode || ::fchmod(nFd, nMode) == 0);
    return bSealed;
}

bool PosixFileSink::Commit() {
    if (nFd < 0) return false;
    if (staging == STAGING_DIRECT || staging == STAGING_NULL) {
        const bool bClosed = ::close(nFd) == 0;
        nFd = -1;
        return bClosed;
    }
    bool bOk = Seal();
    if (bOk) bOk = staging == STAGING_UNNAMED ? CommitUnnamed() : CommitNamed();
    if (!bOk) {
        Discard();
        return false;
    }
    return FolderPlaced(strTargetPath);
}

bool PosixFileSink::CommitNamed() {
    const bool bClosed = ::close(nFd) == 0;
    nFd = -1;
    if (!bClosed || StepRename(strTempPath, strTargetPath) != 0) return false;
    ClearPendingTemp(strTempPath);
    strTempPath.clear();
    return true;
}

bool PosixFileSink::CommitUnnamed() {
#ifdef O_TMPFILE
    const std::string strProcPath = ProcPathOf(nFd);
    // Signals wait until the output is in place or the name is gone again;
    // only a kill (or a crash) in between leaves the name.
    const SignalsHeld held(true);
    bool bPlaced = false;
    // A new output takes its name at once and leaves nothing to chance; if
    // the name has come to exist since Open, it is replaced like any other.
    if (!bKeepMode) {
        if (StepLink(strProcPath, strTargetPath, AT_SYMLINK_FOLLOW) == 0) {
            bPlaced = true;
        } else if (errno != EEXIST) {
            return false;
        }
    }
    if (!bPlaced) {
        std::string strLinkPath;
        bool bLinked = false;
        for (int nTry = 0; nTry < 100 && !bLinked; ++nTry) {
            strLinkPath = TempNameFor(strTargetPath, nKept);
            bLinked = StepLink(strProcPath, strLinkPath, AT_SYMLINK_FOLLOW) == 0;
            if (!bLinked && errno != EEXIST) return false;
        }
        if (!bLinked) return false;
        if (StepRename(strLinkPath, strTargetPath) != 0) {
            ::unlink(strLinkPath.c_str());
            return false;
        }
    }
    // fsync has already told of any write error: the file is whole on disk.
    ::close(nFd);
    nFd = -1;
    return true;
#else
    return false;
#endif
}

void PosixFileSink::Discard() {
    if (nFd >= 0) {
        ::close(nFd);
        nFd = -1;
    }
    // Removed first, forgotten after: a signal in between removes nothing else.
    for (std::string* pPath : {&strTempPath, &strKeptPath}) {
        if (pPath->empty()) continue;
        ::unlink(pPath->c_str());
        ClearPendingTemp(*pPath);
        pPath->clear();
    }
    bKept = false;
}

bool PosixFileSink::KeepPrevious() {
    if (!Staged()) return true;
    bKept = true;
    for (int nTry = 0; nTry < 100; ++nTry) {
        std::string strPath = TempNameFor(strTargetPath, nKept);
        // A second name of the old file (not of a link's target): it is
        // removed by a signal like a temporary file.
        const SignalsHeld held(false);
        if (StepLink(strTargetPath, strPath, 0) == 0) {
            SetPendingTemp(strPath);
            strKeptPath = std::move(strPath);
            return true;
        }
        // With no old file, undoing removes the new one.
        if (errno == ENOENT) return true;
        // A file system that gives a file no second name (FAT), or a folder
        // that lets no one else's file have one: the pair is placed as it
        // always was, with nothing kept to put back.
        if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK) {
            bKept = false;
            return true;
        }
        if (errno != EEXIST) break;
    }
    bKept = false;
    return false;
}

bool PosixFileSink::Undo() {
    if (!bKept) return false;
    bKept = false;
    // Neither needs room in the folder: a name is given back or removed.
    if (strKeptPath.empty()) return ::unlink(strTargetPath.c_str()) == 0;
    if (::rename(strKeptPath.c_str(), strTargetPath.c_str()) != 0) return false;
    ClearPendingTemp(strKeptPath);
    strKeptPath.clear();
    return true;
}
