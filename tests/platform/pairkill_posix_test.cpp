// A run ended in the one moment between placing the map and placing its MSD
// file: killed, the new map stays beside the old MSD file and its digest
// tells them apart, and the old map is left under a temporary name;
// interrupted, the run places the MSD file before it ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "tests/cli_support.h"
#include "util/sha256.h"

namespace {

const std::string kScore = "[Lead]\r\nt120 v20 c4&c4\r\n[Bass]\r\no3 c2\r\n";
const std::string kOldMsd = "previous good file";
const std::string kOldMap = "previous map";

std::string Sha256Of(const std::string& strBytes) {
    Sha256 hash;
    hash.Update(strBytes.data(), strBytes.size());
    return hash.FinishHex();
}

std::string DigestFieldOf(const std::string& strMap) {
    const std::string strKey = "\"x_quillbeat_msd_sha256\":\"";
    const std::string::size_type nStart = strMap.find(strKey);
    return nStart == std::string::npos ? "<none>" : strMap.substr(nStart + strKey.size(), 64);
}

TEST(PairKill, EndedBetweenTheTwoPlaces) {
    for (const int nSignal : {SIGKILL, SIGINT, SIGTERM}) {
        // What the run makes when nothing ends it.
        ScratchDir reference;
        WriteBytes(reference / "song.3mle", kScore);
        const std::vector<std::string> args = {"-map", "-of", "out.msd", "song.3mle"};
        ASSERT_EQ(RunQuillbeat(reference, args).nStatus, 0);
        const std::string strNewMsd = ReadBytes(reference / "out.msd");
        const std::string strNewMap = ReadBytes(reference / "out.msd.map");

        ScratchDir dir;
        WriteBytes(dir / "song.3mle", kScore);
        WriteBytes(dir / "out.msd", kOldMsd);
        WriteBytes(dir / "out.msd.map", kOldMap);

        const QuillbeatProcess pid = StartQuillbeat(dir, args, {}, QUILLBEAT_STOP_BETWEEN_EXE);
        int nWait = 0;
        ASSERT_EQ(::waitpid(pid, &nWait, WUNTRACED), pid);
        ASSERT_TRUE(WIFSTOPPED(nWait)) << "signal " << nSignal;
        // Stopped there: the map is in place, the MSD file not yet.
        const std::string strMap = ReadBytes(dir / "out.msd.map");
        EXPECT_EQ(DigestFieldOf(strMap), Sha256Of(strNewMsd));
        EXPECT_EQ(ReadBytes(dir / "out.msd"), kOldMsd);
        ::kill(pid, nSignal);
        ::kill(pid, SIGCONT);
        const CliResult run = FinishQuillbeat(dir, pid);
        EXPECT_EQ(run.nStatus, -1) << "signal " << nSignal;
        const std::string strMsd = ReadBytes(dir / "out.msd");
        if (nSignal == SIGKILL) {
            EXPECT_EQ(strMsd, kOldMsd);
            EXPECT_NE(DigestFieldOf(ReadBytes(dir / "out.msd.map")), Sha256Of(strMsd));
        } else {
            EXPECT_EQ(strMsd, strNewMsd) << "signal " << nSignal;
        }
        EXPECT_EQ(ReadBytes(dir / "out.msd.map"), strNewMap);
        // The old map was kept aside to be put back if the MSD file failed:
        // a kill leaves it there, whole, under a temporary name.
        std::vector<std::string> entries = dir.Entries();
        const bool bKeptMap = !entries.empty() && IsTempName(entries[0], "out.msd.map");
        EXPECT_EQ(bKeptMap, nSignal == SIGKILL) << "signal " << nSignal;
        if (bKeptMap) {
            EXPECT_EQ(ReadBytes(dir / entries[0]), kOldMap);
            entries.erase(entries.begin());
        }
        EXPECT_EQ(entries, (std::vector<std::string>{"out.msd", "out.msd.map", "song.3mle"}));
    }
}

}  // namespace
