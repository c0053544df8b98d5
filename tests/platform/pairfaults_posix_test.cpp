// The commit of a map and its MSD file failing at each of its steps in turn,
// as in a full folder: every failure leaves both old files, or (a folder
// that cannot be synced at the end) both new ones, with status 1 and a
// message, and no temporary file.
#include <gtest/gtest.h>

#include <optional>

#include "tests/cli_output.h"
#include "tests/cli_support.h"

namespace {

const std::string kScore = "[Lead]\r\nt120 v20 c4&c4\r\n[Bass]\r\no3 c2\r\n";
const std::string kMsdFailed = "MML.Close() - Error to write MSD output file [out.msd]";
const std::string kMapFailed = "main() - Error to write source map output file [out.msd.map]";

class PairFaults : public CliOutput {};

INSTANTIATE_TEST_SUITE_P(TempFiles, PairFaults, ::testing::Bool(), CliOutput::ParamName);

// The two outputs as they are: absent, or their bytes.
struct stPair {
    std::optional<std::string> msd;
    std::optional<std::string> map;
    bool operator==(const stPair& other) const { return msd == other.msd && map == other.map; }
};

stPair PairIn(const ScratchDir& dir) {
    stPair pair;
    if (std::filesystem::exists(dir / "out.msd")) pair.msd = ReadBytes(dir / "out.msd");
    if (std::filesystem::exists(dir / "out.msd.map")) pair.map = ReadBytes(dir / "out.msd.map");
    return pair;
}

TEST_P(PairFaults, EveryStepOfTheCommitFailsOnce) {
    const std::vector<std::string> args = {"-map", "-of", "out.msd", "song.3mle"};
    ScratchDir reference;
    WriteBytes(reference / "song.3mle", kScore);
    ASSERT_EQ(RunQuillbeat(reference, args).nStatus, 0);
    const stPair newPair = PairIn(reference);

    const struct {
        const char* szCase;
        stPair old;
    } cases[] = {
        {"an old MSD file and an old map", {std::string("old MSD file"), std::string("old map")}},
        {"an old MSD file and no map", {std::string("old MSD file"), std::nullopt}},
        {"no MSD file and an old map", {std::nullopt, std::string("old map")}},
        {"neither", {std::nullopt, std::nullopt}},
    };
    for (const auto& oldCase : cases) {
        SCOPED_TRACE(oldCase.szCase);
        int nOld = 0;
        int nNew = 0;
        bool bSucceeded = false;
        for (int nStep = 1; nStep <= 20 && !bSucceeded; ++nStep) {
            SCOPED_TRACE("step " + std::to_string(nStep));
            ScratchDir dir;
            WriteBytes(dir / "song.3mle", kScore);
            if (oldCase.old.msd) WriteBytes(dir / "out.msd", *oldCase.old.msd);
            if (oldCase.old.map) WriteBytes(dir / "out.msd.map", *oldCase.old.map);
            std::vector<std::string> stepArgs = {std::to_string(nStep),
                                                 NamedTemp() ? "named" : "unnamed"};
            stepArgs.insert(stepArgs.end(), args.begin(), args.end());
            const CliResult run = RunQuillbeat(dir, stepArgs, {}, QUILLBEAT_FAIL_STEP_EXE);
            const stPair now = PairIn(dir);
            std::vector<std::string> expected = {"song.3mle"};
            if (run.nStatus == 0) {
                bSucceeded = true;  // no step left to fail
                EXPECT_TRUE(now == newPair);
                expected = {"out.msd", "out.msd.map", "song.3mle"};
            } else {
                EXPECT_EQ(run.nStatus, 1);
                const bool bOld = now == oldCase.old;
                const bool bNew = now == newPair;
                EXPECT_TRUE(bOld || bNew) << "a map beside an MSD file it does not name";
                EXPECT_FALSE(bOld && nNew > 0) << "the old pair back after the new one was placed";
                nOld += bOld;
                nNew += bNew;
                // Only the end, once both are in place, fails with both new.
                if (bNew) {
                    EXPECT_EQ(run.strOut, kHeader + kMsdFailed);
                    expected = {"out.msd", "out.msd.map", "song.3mle"};
                } else {
                    EXPECT_TRUE(run.strOut == kHeader + kMsdFailed ||
                                run.strOut == kHeader + kMapFailed)
                        << run.strOut;
                    if (oldCase.old.msd) expected.push_back("out.msd");
                    if (oldCase.old.map) expected.push_back("out.msd.map");
                    std::sort(expected.begin(), expected.end());
                }
            }
            EXPECT_EQ(dir.Entries(), expected) << "nothing but the two outputs and the score";
        }
        EXPECT_TRUE(bSucceeded) << "a run where no step was left to fail";
        // Keeping the old map, placing the map and placing the MSD file fail
        // with both old; the folder syncs last, with both new.
        EXPECT_GE(nOld, 3);
        EXPECT_GE(nNew, 1);
    }
}

// A file system that gives no file a second name (FAT) or a folder that lets
// no one else's file have one: the old map cannot be kept aside, and the
// pair is placed as it always was, both new.
TEST_P(PairFaults, NoSecondNameForTheOldMapPlacesThePairAsBefore) {
    const std::vector<std::string> args = {"-map", "-of", "out.msd", "song.3mle"};
    ScratchDir reference;
    WriteBytes(reference / "song.3mle", kScore);
    ASSERT_EQ(RunQuillbeat(reference, args).nStatus, 0);
    ScratchDir dir;
    WriteBytes(dir / "song.3mle", kScore);
    WriteBytes(dir / "out.msd", "old MSD file");
    WriteBytes(dir / "out.msd.map", "old map");
    // The first step of the section is the old map's second name.
    std::vector<std::string> stepArgs = {"1:EPERM", NamedTemp() ? "named" : "unnamed"};
    stepArgs.insert(stepArgs.end(), args.begin(), args.end());
    const CliResult run = RunQuillbeat(dir, stepArgs, {}, QUILLBEAT_FAIL_STEP_EXE);
    EXPECT_EQ(run.nStatus, 0) << run.strOut;
    EXPECT_EQ(run.strOut, kHeader);
    EXPECT_TRUE(PairIn(dir) == PairIn(reference));
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"out.msd", "out.msd.map", "song.3mle"}));
}

}  // namespace
