// A conversion of a large score killed at random moments: the output is the
// old file or the whole new one, byte for byte, and nothing else is left in
// its folder but, after a kill in the moment of the commit, the complete new
// file under its temporary name.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <random>
#include <thread>

#include "tests/cli_output.h"
#include "tests/cli_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// What the kills did.
struct stKillCounts {
    int nRuns = 0;
    int nKilled = 0;    // runs the kill ended
    int nOld = 0;       // killed, and the old file still there
    int nNew = 0;       // killed, and the new file already in place
    int nFinished = 0;  // runs that were done before the kill
    int nLeftOver = 0;  // temporary files found after a run
};

std::ostream& operator<<(std::ostream& out, const stKillCounts& counts) {
    return out << counts.nRuns << " runs: " << counts.nKilled << " killed (" << counts.nOld
               << " old, " << counts.nNew << " new), " << counts.nFinished
               << " finished before the kill, " << counts.nLeftOver << " left over";
}

// Run with quillbeat as built (unnamed temporary files), and with its test
// copy that uses named ones, where a kill can leave the named file behind:
// that one is counted, not failed.
class KillTest : public CliOutput {};

INSTANTIATE_TEST_SUITE_P(TempFiles, KillTest, ::testing::Bool(), CliOutput::ParamName);

TEST_P(KillTest, KilledConversionLeavesTheOldFileOrTheNewOne) {
    constexpr int kKills = 100;
    ScratchDir dir;
    fs::create_directory(dir / "out");
    const fs::path score = dir / "score.3mle";
    const fs::path out = dir / "out" / "out.msd";
    const std::string strGenerate =
        "'" QUILLBEAT_GEN_EXE "' realistic 20000000 > '" + score.string() + "'";
    ASSERT_EQ(std::system(strGenerate.c_str()), 0);
    const std::vector<std::string> args = {"-ft", "-of", "out/out.msd", "score.3mle"};
    const std::string strOld = "previous good file\r\n";

    // The whole new output, and how long a conversion takes here (the median
    // of three runs), only to spread the kills over it.
    std::vector<Clock::duration> runTimes;
    for (int nRound = 0; nRound < 3; ++nRound) {
        WriteBytes(out, strOld);
        const Clock::time_point start = Clock::now();
        ASSERT_EQ(RunQuillbeat(dir, args, {}, Program()).nStatus, 0);
        runTimes.push_back(Clock::now() - start);
    }
    std::sort(runTimes.begin(), runTimes.end());
    const Clock::duration runTime = runTimes[1];
    const std::string strNew = ReadBytes(out);
    ASSERT_GT(strNew.size(), std::size_t{10} << 20);
    ASSERT_EQ(EntriesOf(dir / "out"), std::vector<std::string>{"out.msd"});

    const unsigned nSeed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(nSeed));
    std::mt19937 generator(nSeed);
    // A little past the measured time, so that the end of a run is hit too.
    const long nSpan = static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(runTime).count() * 11 / 10);
    std::uniform_int_distribution<long> moment(0, nSpan);
    stKillCounts counts;
    const Clock::time_point deadline = Clock::now() + std::chrono::minutes(3);
    while (counts.nKilled < kKills && counts.nRuns < 4 * kKills && Clock::now() < deadline) {
        WriteBytes(out, strOld);
        const long nMoment = moment(generator);
        const pid_t pid = StartQuillbeat(dir, args, {}, Program());
        std::this_thread::sleep_for(std::chrono::microseconds(nMoment));
        ::kill(pid, SIGKILL);
        const CliResult run = FinishQuillbeat(dir, pid);
        ++counts.nRuns;
        const std::string strNow = ReadBytes(out);
        const bool bOld = strNow == strOld;
        const bool bNew = strNow == strNew;
        EXPECT_TRUE(bOld || bNew) << "after a kill at " << nMoment << " us the output holds "
                                  << strNow.size() << " bytes of neither file";
        if (run.nStatus == -1) {
            ++counts.nKilled;
            counts.nOld += bOld;
            counts.nNew += bNew;
        } else {
            EXPECT_EQ(run.nStatus, 0) << run.strOut;
            EXPECT_TRUE(bNew) << "a finished run leaves the new file";
            ++counts.nFinished;
        }
        for (const std::string& strName : EntriesOf(dir / "out")) {
            if (strName == "out.msd") continue;
            EXPECT_TRUE(IsTempName(strName, "out.msd"))
                << "a file that is no temporary file: " << strName;
            ++counts.nLeftOver;
            // An unnamed file gets a name only once it is complete, a moment
            // before it is moved over the output: a kill in that moment can
            // leave the whole new file, never a part of it.
            if (!NamedTemp()) {
                EXPECT_TRUE(ReadBytes(dir / "out" / strName) == strNew)
                    << "a left-over file that is not the complete new one: " << strName;
            }
            fs::remove(dir / "out" / strName);
        }
    }
    std::cout << (NamedTemp() ? "named temporary files: " : "unnamed temporary files: ") << counts
              << " (seed " << nSeed << ", kills over " << nSpan << " us)\n";
    RecordProperty("kills", counts.nKilled);
    RecordProperty("left_over", counts.nLeftOver);
    EXPECT_GE(counts.nKilled, kKills);
    if (!NamedTemp()) {
        // Only a kill between naming the finished file and moving it over the
        // output leaves one (seen: 0 or 1 in a hundred kills); more than five
        // means that window has grown.
        EXPECT_LE(counts.nLeftOver, 5) << "an unnamed file leaves nothing behind but in the "
                                          "moment of its commit; "
                                       << counts;
    }
}

}  // namespace
