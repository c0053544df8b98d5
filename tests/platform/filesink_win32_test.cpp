// The Windows output file: the replaced file's attributes, the named
// temporary file where deletion on close is refused, and a conversion killed
// at random moments.
#include "util/platform/filesink_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <random>
#include <sstream>
#include <thread>

#include "frontend/driver.h"
#include "tests/cli_support.h"
#include "util/bytesink.h"
#include "util/platform/widetext_win32.h"

namespace {

namespace fs = std::filesystem;

DWORD AttributesOf(const fs::path& path) {
    // For a missing file the result is INVALID_FILE_ATTRIBUTES, which has all bits set and would
    // look hidden. The test below therefore checks the content of out.msd before its attributes.
    return ::GetFileAttributesW(path.wstring().c_str());
}

TEST(Win32FileSink, ReplacedFileKeepsItsAttributes) {
    ScratchDir dir;
    WriteBytes(dir / "song.3mle", "[A]\nC\n");
    WriteBytes(dir / "out.msd", "old");
    ASSERT_TRUE(::SetFileAttributesW((dir / "out.msd").wstring().c_str(),
                                     FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    ASSERT_EQ(RunQuillbeat(dir, {"-of", "out.msd", "song.3mle"}).nStatus, 0);
    EXPECT_NE(ReadBytes(dir / "out.msd").find("CH1=C"), std::string::npos);
    EXPECT_NE(AttributesOf(dir / "out.msd") & FILE_ATTRIBUTE_HIDDEN, 0u);
    ASSERT_EQ(RunQuillbeat(dir, {"-of", "new.msd", "song.3mle"}).nStatus, 0);
    // A file with no predecessor must not be hidden, which shows that the attribute above came
    // from the replaced file and not from the temporary one.
    EXPECT_EQ(AttributesOf(dir / "new.msd") & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"new.msd", "out.msd", "song.3mle"}));
}

// A pipe whose reading end goes away as soon as a writer opens it: writing to
// it fails, as writing to a full disk does.
TEST(Win32FileSink, WriteErrorIsReportedAtClose) {
    ScratchDir dir;
    WriteBytes(dir / "song.3mle", "[A]\nC\n");
    const std::wstring strPipe =
        L"\\\\.\\pipe\\quillbeat-broken-" + std::to_wstring(::GetCurrentProcessId());
    // Two instances: the program looks at the output before it opens it. No
    // buffer: a write waits for a read that never comes, and fails when the
    // instance closes, however soon or late the program writes.
    HANDLE hInstances[2];
    HANDLE hConnected[2];
    OVERLAPPED connects[2]{};
    for (int n = 0; n < 2; ++n) {
        hInstances[n] =
            ::CreateNamedPipeW(strPipe.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED,
                               PIPE_TYPE_BYTE | PIPE_WAIT, 2, 0, 0, 0, nullptr);
        ASSERT_NE(hInstances[n], INVALID_HANDLE_VALUE);
        // Manual-reset events keep their signal until the closing thread resets them, so a
        // connection made before that thread waits is not missed.
        hConnected[n] = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        connects[n].hEvent = hConnected[n];
        // A writer that is already connected leaves no pending operation to signal the event, so
        // it is set here.
        if (!::ConnectNamedPipe(hInstances[n], &connects[n]) &&
            ::GetLastError() == ERROR_PIPE_CONNECTED) {
            ::SetEvent(hConnected[n]);
        }
    }
    // A thread of its own is needed because RunQuillbeat below does not return until the program
    // has ended, while the instances must close during the run.
    std::thread closer([&] {
        for (int nClosed = 0; nClosed < 2;) {
            // FALSE waits for either instance, as the order in which they are opened is not fixed.
            // The limit of ten seconds lets the thread end, and the join below return, if the
            // program opens the pipe fewer than two times.
            const DWORD nWait = ::WaitForMultipleObjects(2, hConnected, FALSE, 10000);
            if (nWait == WAIT_TIMEOUT) break;
            // The wait result gives the index of the connected instance. Its event is reset next,
            // or the following wait would return the same, already closed instance.
            const DWORD n = nWait - WAIT_OBJECT_0;
            ::ResetEvent(hConnected[n]);
            ::CancelIo(hInstances[n]);
            ::CloseHandle(hInstances[n]);
            // Marks the instance as closed, so that the clean-up after the join does not close the
            // handle a second time.
            hInstances[n] = INVALID_HANDLE_VALUE;
            ++nClosed;
        }
    });
    const std::string strName = Utf8FromWide(strPipe.data(), strPipe.size());
    const CliResult run = RunQuillbeat(dir, {"-of", strName, "song.3mle"});
    // After the join no other thread touches `hInstances`, so the loop below can read it without a
    // lock.
    closer.join();
    for (int n = 0; n < 2; ++n) {
        if (hInstances[n] != INVALID_HANDLE_VALUE) ::CloseHandle(hInstances[n]);
        ::CloseHandle(hConnected[n]);
    }
    // The whole output is compared, so a second message or a different one fails the test as well.
    // The error belongs to closing the file, not to opening it.
    EXPECT_EQ(run.strOut,
              "quillbeat MML Compiler. Turns 3MLE scores into MSD files.\nVrs. 0.0\n\n"
              "MML.Close() - Error to write MSD output file [" +
                  strName + "]");
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"song.3mle"});
}

/// Runs the program in this process on files on disk.
int RunHere(const std::vector<std::string>& args, std::string& strConsole) {
    // RefuseTempFileStep is called in the test process, so the conversion has to run there too for
    // the refusal to apply to it; RunQuillbeat would start a separate process.
    std::ostringstream console;
    const int nStatus = RunProgram(args, console);
    strConsole = console.str();
    return nStatus;
}

// Where the file system refuses a step of the self-deleting temporary file,
// the output is still replaced whole and nothing is left behind.
class RefusedTempFileStep : public ::testing::TestWithParam<TempFileStep> {
  protected:
    void SetUp() override { RefuseTempFileStep(GetParam()); }
    // The refusal outlives a single test, so it is lifted here even when an assertion has ended
    // the test early.
    void TearDown() override { RefuseTempFileStep(TempFileStep::NONE); }
    // RunHere does not change the current directory as StartQuillbeat does for its process, so
    // names have to carry the scratch directory.
    std::string Name(const std::string& strEntry) const { return (dir / strEntry).u8string(); }
    ScratchDir dir;
};

// The tests of the fixture run once for each refused step, with the step as part of the test's
// name.
INSTANTIATE_TEST_SUITE_P(Win32FileSink, RefusedTempFileStep,
                         ::testing::Values(TempFileStep::DELETE_ON_CLOSE,
                                           TempFileStep::RENAME_BY_HANDLE),
                         [](const ::testing::TestParamInfo<TempFileStep>& paramInfo) {
                             return paramInfo.param == TempFileStep::DELETE_ON_CLOSE
                                        ? "DeleteOnClose"
                                        : "RenameByHandle";
                         });

TEST_P(RefusedTempFileStep, ReplacesOnlyAfterACompleteConversion) {
    WriteBytes(dir / "song.3mle", "[A]\nC\n");
    // The tempo stands before the first section, which the compiler rejects. The conversion thus
    // fails with the output named, and the old file must survive.
    WriteBytes(dir / "bad.3mle", "T120\n[A]\nC\n");
    WriteBytes(dir / "out.msd", "previous good file");
    std::string strConsole;
    EXPECT_EQ(RunHere({"-of", Name("out.msd"), Name("bad.3mle")}, strConsole), 1);
    EXPECT_NE(strConsole.find("Syntax error. Undefined section"), std::string::npos);
    EXPECT_EQ(ReadBytes(dir / "out.msd"), "previous good file");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"bad.3mle", "out.msd", "song.3mle"}));

    ASSERT_EQ(RunHere({"-of", Name("out.msd"), Name("song.3mle")}, strConsole), 0);
    // With nothing refused, the same score gives a reference file. Equal bytes show that the way
    // around the refused step changes nothing in the output.
    RefuseTempFileStep(TempFileStep::NONE);
    ASSERT_EQ(RunHere({"-of", Name("unnamed.msd"), Name("song.3mle")}, strConsole), 0);
    EXPECT_EQ(ReadBytes(dir / "out.msd"), ReadBytes(dir / "unnamed.msd"));
    EXPECT_EQ(dir.Entries(),
              (std::vector<std::string>{"bad.3mle", "out.msd", "song.3mle", "unnamed.msd"}));
}

TEST_P(RefusedTempFileStep, DiscardedAndFailedSinksLeaveNothing) {
    WriteBytes(dir / "out.msd", "old");
    FileSink::OpenError error = FileSink::OpenError::NONE;
    {
        const std::unique_ptr<FileSink> pSink = FileSink::Open(Name("out.msd"), nullptr, error);
        ASSERT_NE(pSink, nullptr);
        ASSERT_TRUE(pSink->Write("new", 3));
        // The two entries are the old file and the temporary one, so the empty listing after the
        // block proves a removal and not that there was never a file.
        EXPECT_EQ(dir.Entries().size(), 2u) << "the temporary file is there while writing";
        pSink->Discard();
    }
    // Checked after the block, when the sink has been destroyed as well.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.msd"});
    {
        const std::unique_ptr<FileSink> pSink = FileSink::Open(Name("out.msd"), nullptr, error);
        ASSERT_NE(pSink, nullptr);
        ASSERT_TRUE(pSink->Write("new", 3));
        // Locked against deletion and renaming, the target cannot be replaced.
        const HANDLE hLock = ::CreateFileW((dir / "out.msd").wstring().c_str(), GENERIC_READ,
                                           FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(hLock, INVALID_HANDLE_VALUE);
        // The write itself succeeded, so it is the replacement alone that fails here. The lock is
        // released before the sink is destroyed, and the old content must still be there
        // afterwards.
        EXPECT_FALSE(pSink->Commit());
        ::CloseHandle(hLock);
    }
    EXPECT_EQ(ReadBytes(dir / "out.msd"), "old");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.msd"});
    // With the lock gone, a new sink on the same name must work, so the failed commit has left
    // nothing in its way. This sink is still alive during the last checks: the temporary file has
    // to be gone once Commit returns.
    const std::unique_ptr<FileSink> pSink = FileSink::Open(Name("out.msd"), nullptr, error);
    ASSERT_NE(pSink, nullptr);
    ASSERT_TRUE(pSink->Write("new", 3));
    ASSERT_TRUE(pSink->Commit());
    EXPECT_EQ(ReadBytes(dir / "out.msd"), "new");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.msd"});
}

// Gives 20 sections of 8000 lines at 62 bytes each, about 9.9 MB, so that a conversion lasts long
// enough to be killed at different stages.
std::string LargeScore() {
    std::string strScore = "[Settings]\r\nName=long\r\n";
    for (int nSection = 0; nSection < 20; ++nSection) {
        strScore += "[Part" + std::to_string(nSection) + "]\r\n";
        for (int nLine = 0; nLine < 8000; ++nLine) {
            strScore += "T120 O4 L8 C4&C4 D E. F<<G @12 V20 A~B C D E F G A B /* a */\r\n";
        }
    }
    return strScore;
}

TEST(Win32FileSink, KilledConversionLeavesTheOldOrTheNewFile) {
    ScratchDir dir;
    WriteBytes(dir / "score.3mle", LargeScore());
    // The uninterrupted run serves twice: its duration sets the range of the delays, and its
    // output is the complete new file that later runs are compared with.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(RunQuillbeat(dir, {"-of", "out.msd", "score.3mle"}).nStatus, 0);
    const auto nFullMicros = std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
    const std::string strNew = ReadBytes(dir / "out.msd");
    ASSERT_GT(strNew.size(), 1000000u);
    const std::string strOld = "previous good file";

    std::mt19937 generator{std::random_device{}()};
    // The range goes a fifth beyond the measured time: at 500 ms, delays run from 0 to 600 ms.
    // Kills can then hit the start, the writing, the replacement and the time after the end.
    std::uniform_int_distribution<long long> delay(0, nFullMicros + nFullMicros / 5);
    int nRuns = 0;
    int nOld = 0;
    int nNew = 0;
    int nLeftovers = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // The loop stops at 100 runs or after two minutes, whichever comes first; a machine too slow
    // for 100 fails the check on `nRuns` below.
    for (; nRuns < 100 && std::chrono::steady_clock::now() < deadline; ++nRuns) {
        // Puts the old content back, as the run before may have finished and replaced it.
        WriteBytes(dir / "out.msd", strOld);
        const QuillbeatProcess process = StartQuillbeat(dir, {"-of", "out.msd", "score.3mle"});
        ASSERT_NE(process, nullptr);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(generator)));
        KillQuillbeat(process);
        // Waits until the process is really gone and closes its handle; only then are the files
        // final. The status is ignored, since the program may have finished before the kill.
        FinishQuillbeat(dir, process);
        const std::string strOut = ReadBytes(dir / "out.msd");
        EXPECT_TRUE(strOut == strOld || strOut == strNew)
            << "run " << nRuns << ": " << strOut.size() << " bytes";
        (strOut == strNew ? nNew : nOld)++;
        for (const std::string& strName : dir.Entries()) {
            if (strName == "out.msd" || strName == "score.3mle") continue;
            // Only a kill in the microseconds between creating the file and
            // marking it, or between keeping it and renaming it, leaves it:
            // then it is empty or complete, never part of a conversion.
            const std::string strLeft = ReadBytes(dir / strName);
            EXPECT_TRUE(strLeft.empty() || strLeft == strNew)
                << "run " << nRuns << " left " << strName << " of " << strLeft.size() << " bytes";
            std::cout << "run " << nRuns << " left " << strName << " of " << strLeft.size()
                      << " bytes\n";
            ++nLeftovers;
            // Removed so that the next run does not count the same file again.
            fs::remove(dir / strName);
        }
    }
    EXPECT_GE(nRuns, 100) << "within the time bound";
    // A temporary file that the file system does not delete is left by about
    // every other kill.
    EXPECT_LE(nLeftovers, 3);
    std::cout << nRuns << " kills (full conversion " << nFullMicros / 1000 << " ms): " << nOld
              << " old, " << nNew << " new, " << nLeftovers << " with a file left behind\n";
}

TEST(Win32Cli, InterruptedConversionLeavesNoTemporaryFile) {
    ScratchDir dir;
    WriteBytes(dir / "out.msd", "previous good file");
    // The score has a beginning but no end, so the conversion cannot complete and must still be at
    // work when the interruption comes.
    EndlessScore score(dir, "[A]\nC\n");
    ASSERT_FALSE(score.Name().empty());
    const QuillbeatProcess process = StartQuillbeat(dir, {"-of", "out.msd", score.Name()});
    bool bTempSeen = false;
    // Up to 500 tries of 10 ms give the program at least five seconds. Serve is called in each
    // round because it can write only once the program has opened the pipe.
    for (int nTry = 0; nTry < 500 && !bTempSeen; ++nTry) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        score.Serve();
        for (const std::string& strName : dir.Entries()) {
            // Searching backwards from position 0 tests for the prefix alone, as the rest of the
            // temporary name is not fixed.
            if (strName.rfind(".out.msd.", 0) == 0) bTempSeen = true;
        }
    }
    EXPECT_TRUE(bTempSeen) << "the conversion writes to a temporary file";
    // Without the kill, FinishQuillbeat would wait forever for a program whose score never ends.
    // The test is then skipped, because a killed program says nothing about its handling of an
    // interruption.
    if (!InterruptQuillbeat(process)) {
        KillQuillbeat(process);
        FinishQuillbeat(dir, process);
        GTEST_SKIP() << "no console here to send Ctrl+Break through (Wine without a display); "
                        ".ci/windows interrupts the program with SIGINT instead";
    }
    const CliResult run = FinishQuillbeat(dir, process);
    // FinishQuillbeat turns exit codes from 0xC0000000 up into -1, among them the one Windows
    // gives a process ended by Ctrl+Break.
    EXPECT_EQ(run.nStatus, -1) << "ended by the interruption";
    std::vector<std::string> entries = score.Entries();
    entries.push_back("out.msd");
    // The expected names are sorted because the comparison with the directory listing depends on
    // their order.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(dir.Entries(), entries);
    EXPECT_EQ(ReadBytes(dir / "out.msd"), "previous good file");
}

}  // namespace
