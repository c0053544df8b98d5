// Runs the built quillbeat executable in a scratch directory and captures its
// exit status, standard output and standard error. What differs between the
// platforms (starting, killing and interrupting a process, a score that never
// ends) lives in tests/platform/.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
using QuillbeatProcess = void*;  // the process handle
#else
#include <sys/types.h>
using QuillbeatProcess = pid_t;
#endif

/// What the program prints first on every run that converts.
inline const std::string kHeader =
    "quillbeat MML Compiler. Turns 3MLE scores into MSD files.\n"
    "Vrs. 0.0\n\n";

struct CliResult {
    int nStatus = -1;  // -1 when the process was killed or interrupted
    std::string strOut;
    std::string strErr;
};

/// A UTF-8 file name as a path, on every platform.
inline std::filesystem::path PathOf(const std::string& strUtf8) {
    return std::filesystem::u8path(strUtf8);
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& strBytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << strBytes;
}

/// The names of the entries of the directory `folder` (UTF-8), sorted.
inline std::vector<std::string> EntriesOf(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().u8string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

/// True for a name of the temporary files written beside the output `strTarget`.
inline bool IsTempName(const std::string& strName, const std::string& strTarget) {
    const std::string strPrefix = "." + strTarget + ".";
    return strName.size() == strPrefix.size() + 12 && strName.rfind(strPrefix, 0) == 0 &&
           strName.compare(strName.size() - 4, 4, ".tmp") == 0;
}

/// A directory of its own for one test, removed when the test ends.
class ScratchDir {
  public:
    ScratchDir() {
        static std::mt19937 generator{std::random_device{}()};
        const std::filesystem::path temp = std::filesystem::temp_directory_path();
        for (int nTry = 0; nTry < 100 && path.empty(); ++nTry) {
            const std::filesystem::path candidate =
                temp / ("qbtest." + std::to_string(generator() % 1000000000u));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error)) path = candidate;
        }
    }
    ~ScratchDir() {
        std::error_code error;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, error);
        // Windows deletes no read-only file.
        for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
            if (entry.is_regular_file(error) && !entry.is_symlink(error)) {
                std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                             std::filesystem::perm_options::add, error);
            }
        }
        std::filesystem::remove_all(path, error);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    /// The entry `strName` (UTF-8) of the directory.
    std::filesystem::path operator/(const std::string& strName) const {
        return path / PathOf(strName);
    }
    /// The names of the entries of the directory (UTF-8), sorted.
    std::vector<std::string> Entries() const { return EntriesOf(path); }

    std::filesystem::path path;
};

/// Takes what a finished process wrote to the two capture files of `dir`
/// into `result`, and removes the files.
inline void CollectCapturedOutput(const ScratchDir& dir, CliResult& result) {
    result.strOut = ReadBytes(dir.path / ".stdout");
    result.strErr = ReadBytes(dir.path / ".stderr");
    std::filesystem::remove(dir.path / ".stdout");
    std::filesystem::remove(dir.path / ".stderr");
}

/// What a standard stream of the program is given as.
enum class StdStream {
    CAPTURED,   // a file of the scratch directory, read back into CliResult
    FULL,       // a device that takes no byte: /dev/full (on Linux, or under Wine)
    CLOSED,     // none at all: a closed descriptor, or no handle on Windows
    READ_ONLY,  // a file open for reading only, so that every write fails
    NO_READER,  // a pipe whose reader is gone; on POSIX with SIGPIPE ignored
};

struct stStdStreams {
    StdStream out = StdStream::CAPTURED;
    StdStream err = StdStream::CAPTURED;
};

/// The system's reason for a write to `stream` that fails, as the program
/// words it: strerror's text on POSIX, the message of the error code on
/// Windows, without a line end or a closing full stop.
std::string WriteFailureText(StdStream stream);

/// Starts quillbeat with `args` (UTF-8) in `dir`, its output and errors going
/// to two files there, or as `streams` says. `launcher`, when given, is a
/// command that runs quillbeat, such as one that drops privileges (POSIX
/// only). `strProgram` is the executable to run: quillbeat as built, or its
/// test copy.
QuillbeatProcess StartQuillbeat(const ScratchDir& dir, const std::vector<std::string>& args,
                                const std::vector<std::string>& launcher = {},
                                const std::string& strProgram = QUILLBEAT_EXE,
                                const stStdStreams& streams = {});

/// Waits for a process that StartQuillbeat started and collects what it wrote.
CliResult FinishQuillbeat(const ScratchDir& dir, QuillbeatProcess process);

/// Ends the process at once, as a crash or a power cut would: nothing of it
/// runs any more (SIGKILL, TerminateProcess).
void KillQuillbeat(QuillbeatProcess process);

/// Asks the process to stop as a user does (SIGTERM; Ctrl+Break on Windows).
/// False when the platform cannot deliver it here.
bool InterruptQuillbeat(QuillbeatProcess process);

/// Runs quillbeat with `args` in `dir`.
inline CliResult RunQuillbeat(const ScratchDir& dir, const std::vector<std::string>& args,
                              const std::vector<std::string>& launcher = {},
                              const std::string& strProgram = QUILLBEAT_EXE) {
    return FinishQuillbeat(dir, StartQuillbeat(dir, args, launcher, strProgram));
}

/// Runs quillbeat with `args` in `dir`, its standard streams as `streams` says.
inline CliResult RunQuillbeatOn(const ScratchDir& dir, const std::vector<std::string>& args,
                                const stStdStreams& streams,
                                const std::string& strProgram = QUILLBEAT_EXE) {
    return FinishQuillbeat(dir, StartQuillbeat(dir, args, {}, strProgram, streams));
}

/// A score that never ends: its first bytes are there, and a reader then waits
/// for more until the score is closed (a FIFO; a named pipe on Windows).
class EndlessScore {
  public:
    EndlessScore(const ScratchDir& dir, const std::string& strStart);
    ~EndlessScore();
    EndlessScore(const EndlessScore&) = delete;
    EndlessScore& operator=(const EndlessScore&) = delete;

    /// The name to give quillbeat as its input; empty when it was not made.
    const std::string& Name() const { return strName; }
    /// The score's entries in the scratch directory (none for a named pipe).
    std::vector<std::string> Entries() const;
    /// Gives the first bytes to a reader that opened the score meanwhile.
    bool Serve();

  private:
    struct stState;
    std::unique_ptr<stState> pState;
    std::string strName;
};

/// Makes `path` a file that the program, as it is run by StartQuillbeat with
/// `launcher`, cannot write. False, with the reason in `strWhy`, when that
/// cannot be arranged here.
bool MakeUnwritableForQuillbeat(const std::filesystem::path& path,
                                std::vector<std::string>& launcher, std::string& strWhy);

/// Facts of the platform that tests check against.
struct stPlatformFacts {
    bool bNamesIgnoreCase;  // "SONG.3MLE" names the file "song.3mle"
    bool bPosixFiles;       // permission bits, symbolic links, FIFOs and signals as on Linux
    bool bLinuxDevices;     // /dev/full and /proc/self/mem open as on Linux (there, or Wine)
};
const stPlatformFacts& PlatformFacts();
