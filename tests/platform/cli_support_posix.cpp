// The test helpers on POSIX: fork and exec, signals, a FIFO as the endless
// score, permission bits and, as root, the user nobody.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "tests/cli_support.h"

namespace {

// In the child: makes `nFd` the stream `stream`, `path` being its capture
// file. False when that could not be done.
bool SetUpStream(int nFd, StdStream stream, const std::filesystem::path& path) {
    int nNew = -1;
    switch (stream) {
        case StdStream::CAPTURED:
            nNew = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            break;
        // Opening the device succeeds and the writes then fail with ENOSPC, so the program meets
        // the error while writing, not at start.
        case StdStream::FULL:
            nNew = ::open("/dev/full", O_WRONLY);
            break;
        case StdStream::CLOSED:
            // EBADF counts as success because the stream was closed already, which is the state
            // asked for.
            return ::close(nFd) == 0 || errno == EBADF;
        case StdStream::READ_ONLY:
            // The descriptor is valid but not open for writing, so a write gives EBADF, the same
            // error as on a closed stream.
            nNew = ::open(path.c_str(), O_RDONLY | O_CREAT | O_TRUNC, 0644);
            break;
        case StdStream::NO_READER: {
            int pipeEnds[2];
            if (::pipe(pipeEnds) != 0) return false;
            ::close(pipeEnds[0]);
            // The reading end is closed by now, so this process holds a pipe that nobody can read.
            // An ignored signal stays ignored across exec, so the setting below also holds in the
            // program.
            nNew = pipeEnds[1];
            // Without the signal, the write fails with EPIPE.
            ::signal(SIGPIPE, SIG_IGN);
            break;
        }
    }
    if (nNew < 0 || ::dup2(nNew, nFd) < 0) return false;
    // If the stream's own number was free, open may have returned just that number; closing it
    // then would undo the redirection.
    if (nNew != nFd) ::close(nNew);
    return true;
}

}  // namespace

// The texts are those of ENOSPC, EBADF and EPIPE, the errors that SetUpStream provokes for the
// same values. CAPTURED is a working stream and has none.
std::string WriteFailureText(StdStream stream) {
    switch (stream) {
        case StdStream::FULL:
            return "No space left on device";
        case StdStream::CLOSED:
        case StdStream::READ_ONLY:
            return "Bad file descriptor";
        case StdStream::NO_READER:
            return "Broken pipe";
        case StdStream::CAPTURED:
            break;
    }
    return "";
}

// Returns in the parent as soon as the child is forked, without waiting for exec; a failure in the
// child shows up later as status 126 for the set-up or 127 for exec. The pid should go to
// FinishQuillbeat, which reaps the process.
pid_t StartQuillbeat(const ScratchDir& dir, const std::vector<std::string>& args,
                     const std::vector<std::string>& launcher, const std::string& strProgram,
                     const stStdStreams& streams) {
    const std::filesystem::path outPath = dir.path / ".stdout";
    const std::filesystem::path errPath = dir.path / ".stderr";
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Relative names in the arguments are resolved in the scratch directory from here on. The
        // child leaves through _exit so that it neither flushes stdio buffers copied from the
        // parent nor runs its exit handlers.
        if (::chdir(dir.path.c_str()) != 0) ::_exit(126);
        if (!SetUpStream(STDOUT_FILENO, streams.out, outPath) ||
            !SetUpStream(STDERR_FILENO, streams.err, errPath)) {
            ::_exit(126);
        }
        // With a launcher, argv[0] is the launcher and the program is one of its arguments;
        // without one, argv[0] is the program itself. execv does not search PATH.
        std::vector<std::string> copies = launcher;
        copies.push_back(strProgram);
        copies.insert(copies.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // The pointers lead into `copies`, which must not change between here and exec.
        for (std::string& strArg : copies) argv.push_back(&strArg[0]);
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

CliResult FinishQuillbeat(const ScratchDir& dir, pid_t pid) {
    CliResult result;
    int nWait = 0;
    ::waitpid(pid, &nWait, 0);
    // A process ended by a signal, as after KillQuillbeat, gives -1, which no normal exit status
    // (0 to 255) can equal.
    result.nStatus = WIFEXITED(nWait) ? WEXITSTATUS(nWait) : -1;
    CollectCapturedOutput(dir, result);
    return result;
}

void KillQuillbeat(pid_t pid) {
    ::kill(pid, SIGKILL);
}

// True means that the signal was sent, not that the program has ended; FinishQuillbeat still has
// to wait for it.
bool InterruptQuillbeat(pid_t pid) {
    return ::kill(pid, SIGTERM) == 0;
}

struct EndlessScore::stState {
    int nWriter = -1;
};

EndlessScore::EndlessScore(const ScratchDir& dir, const std::string& strStart)
    : pState(std::make_unique<stState>()) {
    const std::filesystem::path fifo = dir / "score.fifo";
    // A failed step returns early and leaves `strName` unset; it gets its value only after the
    // start of the score is in the FIFO.
    if (::mkfifo(fifo.c_str(), 0600) != 0) return;
    // Held open for writing, the FIFO keeps its reader waiting for more score.
    pState->nWriter = ::open(fifo.c_str(), O_RDWR);
    if (pState->nWriter < 0) return;
    // No reader is needed yet, since the descriptor is open for reading as well. The bytes must
    // fit in the FIFO's buffer, or this write would block.
    if (::write(pState->nWriter, strStart.data(), strStart.size()) !=
        static_cast<ssize_t>(strStart.size())) {
        return;
    }
    strName = "score.fifo";
}

EndlessScore::~EndlessScore() {
    if (pState->nWriter >= 0) ::close(pState->nWriter);
}

std::vector<std::string> EndlessScore::Entries() const {
    return {"score.fifo"};
}

bool EndlessScore::Serve() {
    return true;  // the first bytes wait in the FIFO already
}

bool MakeUnwritableForQuillbeat(const std::filesystem::path& path,
                                std::vector<std::string>& launcher, std::string& strWhy) {
    launcher.clear();
    // Root may write any file: as root, the program runs as the user nobody.
    if (::geteuid() == 0) {
        if (::access("/usr/bin/setpriv", X_OK) != 0) {
            strWhy = "no setpriv to drop root";
            return false;
        }
        // Being executable is not enough: nobody must also be able to search the folders above the
        // program, so the test runs under the same user and group as the program will.
        const std::string strProbe =
            "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups "
            "-- /usr/bin/test -x '" QUILLBEAT_EXE "'";
        if (std::system(strProbe.c_str()) != 0) {
            strWhy = "nobody cannot run the program";
            return false;
        }
        launcher = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    }
    std::filesystem::permissions(path, std::filesystem::perms(0444));
    return true;
}

const stPlatformFacts& PlatformFacts() {
    static const stPlatformFacts facts{false, true, true};
    return facts;
}
