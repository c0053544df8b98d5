// A replaced output while the conversion is held waiting on a pipe: what a
// signal leaves behind, and a name that appears meanwhile; and a standard
// output whose reader goes away. POSIX signals, FIFOs, pipes and /proc.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/cli_output.h"
#include "tests/cli_support.h"

namespace {

namespace fs = std::filesystem;

class HeldOutput : public CliOutput {};

INSTANTIATE_TEST_SUITE_P(TempFiles, HeldOutput, ::testing::Bool(), CliOutput::ParamName);

// True when process `pid` holds a file open in `dir` that has no name there.
bool HoldsUnnamedFileIn(pid_t pid, const fs::path& dir) {
    const std::string strPrefix = fs::canonical(dir).string() + "/#";
    const std::string strSuffix = " (deleted)";
    std::error_code error;
    for (const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string strFile = fs::read_symlink(entry.path(), error).string();
        if (strFile.rfind(strPrefix, 0) == 0 && strFile.size() > strSuffix.size() &&
            strFile.compare(strFile.size() - strSuffix.size(), strSuffix.size(), strSuffix) == 0) {
            return true;
        }
    }
    return false;
}

// A conversion that waits for more score from a pipe until it is ended.
class HeldConversion {
  public:
    HeldConversion(const ScratchDir& scratch, const std::string& strProgram,
                   const std::string& strOutName, std::vector<std::string> args = {})
        : dir(scratch), strOut(strOutName) {
        const fs::path fifo = dir / "score.fifo";
        EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // Held open for writing here only, the pipe keeps the conversion waiting.
        nWriter = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_EQ(::write(nWriter, "[A]\nC\n", 6), 6);
        args.insert(args.end(), {"-of", strOut, "score.fifo"});
        pid = StartQuillbeat(dir, args, {}, strProgram);
    }
    ~HeldConversion() {
        if (pid > 0) End(SIGKILL);
        if (nWriter >= 0) ::close(nWriter);
    }
    HeldConversion(const HeldConversion&) = delete;
    HeldConversion& operator=(const HeldConversion&) = delete;

    /// Waits until the output is being written; tells to what kind of file.
    void WaitForTemp(bool& bNamed, bool& bUnnamed) const {
        bNamed = bUnnamed = false;
        for (int nTry = 0; nTry < 500 && !bNamed && !bUnnamed; ++nTry) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            for (const std::string& strName : dir.Entries()) {
                if (IsTempName(strName, strOut)) bNamed = true;
            }
            bUnnamed = HoldsUnnamedFileIn(pid, dir.path);
        }
    }
    /// Ends the conversion with `nSignal` while it still waits.
    CliResult End(int nSignal) {
        ::kill(pid, nSignal);
        const CliResult result = FinishQuillbeat(dir, pid);
        pid = -1;
        return result;
    }
    /// Ends the score, so that the conversion completes.
    CliResult Finish() {
        ::close(nWriter);
        nWriter = -1;
        const CliResult result = FinishQuillbeat(dir, pid);
        pid = -1;
        return result;
    }

  private:
    const ScratchDir& dir;
    std::string strOut;
    int nWriter = -1;
    pid_t pid = -1;
};

TEST_P(HeldOutput, InterruptedConversionLeavesNoTemporaryFile) {
    // A named temporary file is removed by the program when a signal it can
    // catch ends it, any signal that ends a program unless it is handled; an
    // unnamed one goes with the process, however it ends.
    const rlimit noCore{0, 0};  // those that would dump a core leave none here
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &noCore), 0);
    for (const int nSignal :
         {SIGTERM, SIGINT, SIGKILL, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
          SIGXCPU, SIGPIPE, SIGPOLL, SIGPWR, SIGSYS, SIGABRT, SIGRTMIN, SIGRTMAX}) {
        ScratchDir dir;
        WriteBytes(dir / "out.msd", "previous good file");
        HeldConversion conversion(dir, Program(), "out.msd");
        bool bNamed = false;
        bool bUnnamed = false;
        conversion.WaitForTemp(bNamed, bUnnamed);
        EXPECT_EQ(bNamed, NamedTemp()) << "a named temporary file beside the output";
        EXPECT_EQ(bUnnamed, !NamedTemp()) << "an unnamed file in the output's folder";
        EXPECT_EQ(conversion.End(nSignal).nStatus, -1) << "ended by the signal " << nSignal;
        std::vector<std::string> entries = dir.Entries();
        const bool bLeftOver = !entries.empty() && IsTempName(entries[0], "out.msd");
        EXPECT_EQ(bLeftOver, NamedTemp() && nSignal == SIGKILL) << nSignal;
        if (bLeftOver) entries.erase(entries.begin());
        EXPECT_EQ(entries, (std::vector<std::string>{"out.msd", "score.fifo"})) << nSignal;
        EXPECT_EQ(ReadBytes(dir / "out.msd"), "previous good file");
    }
}

TEST_P(HeldOutput, InterruptedConversionLeavesTheOldMap) {
    // The source map is written to a temporary file of its own at the same
    // time as the MSD file: a signal removes both.
    ScratchDir dir;
    WriteBytes(dir / "out.msd", "previous good file");
    WriteBytes(dir / "out.msd.map", "previous map");
    HeldConversion conversion(dir, Program(), "out.msd", {"-map"});
    bool bNamed = false;
    bool bUnnamed = false;
    conversion.WaitForTemp(bNamed, bUnnamed);
    ASSERT_TRUE(bNamed || bUnnamed);
    std::size_t nTemps = 0;
    for (int nTry = 0; nTry < 500 && NamedTemp() && nTemps < 2; ++nTry) {
        nTemps = 0;
        for (const std::string& strName : dir.Entries()) {
            nTemps += IsTempName(strName, "out.msd") || IsTempName(strName, "out.msd.map");
        }
        if (nTemps < 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (NamedTemp()) {
        EXPECT_EQ(nTemps, 2u) << "one temporary file for each output";
    }
    EXPECT_EQ(conversion.End(SIGTERM).nStatus, -1);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"out.msd", "out.msd.map", "score.fifo"}));
    EXPECT_EQ(ReadBytes(dir / "out.msd"), "previous good file");
    EXPECT_EQ(ReadBytes(dir / "out.msd.map"), "previous map");
}

TEST_P(HeldOutput, OutputThatAppearsDuringTheConversionIsReplaced) {
    ScratchDir dir;
    HeldConversion conversion(dir, Program(), "new.msd");
    bool bNamed = false;
    bool bUnnamed = false;
    conversion.WaitForTemp(bNamed, bUnnamed);
    ASSERT_TRUE(bNamed || bUnnamed);
    WriteBytes(dir / "new.msd", "written meanwhile");
    EXPECT_EQ(conversion.Finish().nStatus, 0);
    EXPECT_NE(ReadBytes(dir / "new.msd").find("CH1=C"), std::string::npos);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"new.msd", "score.fifo"}));
}

// Runs `strProgram` with `args` in `dir`, its standard output a pipe whose
// reader takes `nRead` bytes and closes it, as `| head -c1` does; with `nRead`
// below 0 the reader is gone before the program starts. Returns the wait
// status; standard error goes to `*pErr`.
int RunIntoShortReader(const ScratchDir& dir, const std::string& strProgram,
                       const std::vector<std::string>& args, long nRead, std::string* pErr) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return -1;
    if (nRead < 0) ::close(pipeEnds[0]);
    const fs::path errPath = dir / ".stderr";
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int nErr = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (::chdir(dir.path.c_str()) != 0 || nErr < 0) ::_exit(126);
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::dup2(nErr, STDERR_FILENO);
        ::close(pipeEnds[1]);
        if (nRead >= 0) ::close(pipeEnds[0]);
        std::vector<std::string> copies = {strProgram};
        copies.insert(copies.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& strArg : copies) argv.push_back(&strArg[0]);
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    if (nRead >= 0) {
        std::vector<char> bytes(static_cast<std::size_t>(nRead) + 1);
        long nTaken = 0;
        while (nTaken < nRead) {
            const ssize_t nGot = ::read(pipeEnds[0], bytes.data(), bytes.size() - nTaken - 1);
            if (nGot <= 0) break;
            nTaken += nGot;
        }
        ::close(pipeEnds[0]);
    }
    int nWait = 0;
    ::waitpid(pid, &nWait, 0);
    *pErr = ReadBytes(errPath);
    fs::remove(errPath);
    return nWait;
}

TEST_P(HeldOutput, BrokenPipeEndsTheProgramAndKeepsTheOldOutput) {
    // The echo of this score is about 1 MB, far more than a pipe holds.
    ScratchDir dir;
    std::string strScore = "[Lead]\n";
    for (int nLine = 0; nLine < 40000; ++nLine) strScore += "C4 D4 E4 F4 G4 A4 B4 O5 C4\n";
    WriteBytes(dir / "big.3mle", strScore);
    ASSERT_EQ(RunQuillbeat(dir, {"-of", "new.msd", "big.3mle"}, {}, Program()).nStatus, 0);
    const std::string strNew = ReadBytes(dir / "new.msd");
    fs::remove(dir / "new.msd");
    const std::vector<std::string> args = {"-v", "-of", "out.msd", "big.3mle"};

    // No reader at all: the first write ends the program, as it ends cat.
    WriteBytes(dir / "out.msd", "previous good file");
    std::string strErr;
    int nWait = RunIntoShortReader(dir, Program(), args, -1, &strErr);
    ASSERT_TRUE(WIFSIGNALED(nWait)) << "status " << nWait;
    EXPECT_EQ(WTERMSIG(nWait), SIGPIPE);
    EXPECT_EQ(strErr, "") << "a broken pipe is no write error to report";
    EXPECT_EQ(ReadBytes(dir / "out.msd"), "previous good file");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"big.3mle", "out.msd"}));

    // A reader that takes one byte: the old file whole, or the complete new one.
    for (int nRun = 0; nRun < 3; ++nRun) {
        WriteBytes(dir / "out.msd", "previous good file");
        nWait = RunIntoShortReader(dir, Program(), args, 1, &strErr);
        const bool bKilled = WIFSIGNALED(nWait) && WTERMSIG(nWait) == SIGPIPE;
        const bool bDone = WIFEXITED(nWait) && WEXITSTATUS(nWait) == 0;
        EXPECT_TRUE(bKilled || bDone) << "status " << nWait;
        EXPECT_EQ(ReadBytes(dir / "out.msd"), bKilled ? "previous good file" : strNew);
        EXPECT_EQ(strErr, "");
        EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"big.3mle", "out.msd"}));
    }
}

}  // namespace
