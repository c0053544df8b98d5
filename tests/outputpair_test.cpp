// The MSD file and its map as a pair on the command line: the map names the
// MSD file's bytes, a map that fails leaves both old files, no output is a
// file the run reads or the other output, and names that cannot be made are
// found before the work.
#include <gtest/gtest.h>

#include <functional>

#include "tests/cli_output.h"
#include "tests/cli_support.h"
#include "util/sha256.h"

namespace {

namespace fs = std::filesystem;

// A score that -w reports on: its warning tells that the conversion ran.
const std::string kScore = "[Lead]\r\nt120 v20 c4&c4\r\n[Bass]\r\no3 c2\r\n";
const std::string kWarning = "warning: V20";
const std::string kCustom = "FM1=L8\r\n";
const std::string kOldMsd = "previous good file";
const std::string kOldMap = "previous map";

class OutputPair : public CliOutput {};

INSTANTIATE_TEST_SUITE_P(TempFiles, OutputPair, ::testing::Bool(), CliOutput::ParamName);

std::string Sha256Of(const std::string& strBytes) {
    Sha256 hash;
    hash.Update(strBytes.data(), strBytes.size());
    return hash.FinishHex();
}

// The text of the field `strField` of a map: a string's without its quotes,
// a number's as written; "<none>" when it is not there.
std::string FieldOf(const std::string& strMap, const std::string& strField) {
    const std::string strKey = "\"" + strField + "\":";
    std::string::size_type nStart = strMap.find(strKey);
    if (nStart == std::string::npos) return "<none>";
    nStart += strKey.size();
    if (strMap[nStart] == '"') {
        ++nStart;
        return strMap.substr(nStart, strMap.find('"', nStart) - nStart);
    }
    return strMap.substr(nStart, strMap.find_first_of(",}", nStart) - nStart);
}

TEST_P(OutputPair, TheMapNamesTheBytesOfItsMsdFile) {
    ScratchDir dir;
    WriteBytes(dir / "song.3mle", kScore);
    WriteBytes(dir / "song.custom", kCustom);
    WriteBytes(dir / "out.msd", kOldMsd);
    WriteBytes(dir / "out.msd.map", kOldMap);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-map", "-of", "out.msd", "song.3mle"},
          {"-map", "-w", "-acf", "song.custom", "-of", "out.msd", "song.3mle"}}) {
        ASSERT_EQ(Run(dir, args).nStatus, 0);
        const std::string strMsd = ReadBytes(dir / "out.msd");
        const std::string strMap = ReadBytes(dir / "out.msd.map");
        EXPECT_NE(strMsd, kOldMsd);
        EXPECT_EQ(FieldOf(strMap, "x_quillbeat_msd_size"), std::to_string(strMsd.size()));
        EXPECT_EQ(FieldOf(strMap, "x_quillbeat_msd_sha256"), Sha256Of(strMsd));
    }
    EXPECT_EQ(dir.Entries(),
              (std::vector<std::string>{"out.msd", "out.msd.map", "song.3mle", "song.custom"}));
}

// Today's map went wrong while the MSD file did not: neither takes the
// place of the old one.
TEST_P(OutputPair, AMapThatCannotBeWrittenLeavesBothOldFiles) {
    if (!PlatformFacts().bPosixFiles || !PlatformFacts().bLinuxDevices)
        GTEST_SKIP() << "needs a symbolic link to /dev/full";
    ScratchDir dir;
    WriteBytes(dir / "song.3mle", kScore);
    WriteBytes(dir / "out.msd", kOldMsd);
    fs::create_symlink("/dev/full", dir / "out.msd.map");
    const CliResult run = Run(dir, {"-map", "-of", "out.msd", "song.3mle"});
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_EQ(run.strOut, kHeader + "main() - Error to write source map output file [out.msd.map]");
    EXPECT_EQ(ReadBytes(dir / "out.msd"), kOldMsd);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"out.msd", "out.msd.map", "song.3mle"}));
}

struct stRefusal {
    const char* szCase;
    bool bNeedsSymlinks;
    std::function<void(const ScratchDir&)> arrange;  // beyond the score, the custom MML
                                                     // file and the two old outputs
    std::vector<std::string> args;
    std::string strMessage;
};

// Each is refused before any work, with its message and status 1, and every
// file stays as it was.
TEST_P(OutputPair, OutputsThatAreFilesTheRunReadsAreRefused) {
    const auto nothing = [](const ScratchDir&) {};
    const stRefusal refusals[] = {
        {"the MSD file is the custom MML file",
         false,
         nothing,
         {"-w", "-acf", "song.custom", "-of", "song.custom", "song.3mle"},
         "main() - MSD output file is the custom MML input file [song.custom]"},
        {"the MSD file is the custom MML file by a hard link",
         false,
         [](const ScratchDir& dir) { fs::create_hard_link(dir / "song.custom", dir / "x.msd"); },
         {"-w", "-acf", "song.custom", "-of", "x.msd", "song.3mle"},
         "main() - MSD output file is the custom MML input file [x.msd]"},
        {"the map is the custom MML file",
         false,
         [](const ScratchDir& dir) { WriteBytes(dir / "out.msd.map", kCustom); },
         {"-w", "-map", "-acf", "out.msd.map", "-of", "out.msd", "song.3mle"},
         "main() - Source map output file is the custom MML input file [out.msd.map]"},
        {"the map is a symbolic link to the custom MML file",
         true,
         [](const ScratchDir& dir) {
             fs::remove(dir / "out.msd.map");
             fs::create_symlink("song.custom", dir / "out.msd.map");
         },
         {"-w", "-map", "-acf", "song.custom", "-of", "out.msd", "song.3mle"},
         "main() - Source map output file is the custom MML input file [out.msd.map]"},
        {"the map is the score by a hard link",
         false,
         [](const ScratchDir& dir) {
             fs::remove(dir / "out.msd.map");
             fs::create_hard_link(dir / "song.3mle", dir / "out.msd.map");
         },
         {"-w", "-map", "-of", "out.msd", "song.3mle"},
         "main() - Source map output file is the MML input file [out.msd.map]"},
        {"the map is a symbolic link to the MSD file",
         true,
         [](const ScratchDir& dir) {
             fs::remove(dir / "out.msd.map");
             fs::create_symlink("out.msd", dir / "out.msd.map");
         },
         {"-w", "-map", "-of", "out.msd", "song.3mle"},
         "main() - Source map output file is the MSD output file [out.msd.map]"},
        {"the map is a symbolic link to an MSD file yet to be made",
         true,
         [](const ScratchDir& dir) {
             fs::remove(dir / "out.msd.map");
             fs::create_symlink("new.msd", dir / "new.msd.map");
         },
         {"-w", "-map", "-of", "new.msd", "song.3mle"},
         "main() - Source map output file is the MSD output file [new.msd.map]"},
        {"a map beside a device",
         false,
         nothing,
         {"-w", "-map", "-of", PlatformFacts().bPosixFiles ? "/dev/null" : "NUL", "song.3mle"},
         std::string("main() - MSD output file is not a regular file for the source map [") +
             (PlatformFacts().bPosixFiles ? "/dev/null" : "NUL") + "]"},
    };
    for (const stRefusal& refusal : refusals) {
        if (refusal.bNeedsSymlinks && !PlatformFacts().bPosixFiles) continue;
        ScratchDir dir;
        WriteBytes(dir / "song.3mle", kScore);
        WriteBytes(dir / "song.custom", kCustom);
        WriteBytes(dir / "out.msd", kOldMsd);
        WriteBytes(dir / "out.msd.map", kOldMap);
        refusal.arrange(dir);
        std::vector<std::pair<std::string, std::string>> before;
        for (const std::string& strName : dir.Entries())
            before.emplace_back(strName, ReadBytes(dir / strName));
        const CliResult run = Run(dir, refusal.args);
        EXPECT_EQ(run.nStatus, 1) << refusal.szCase;
        EXPECT_EQ(run.strOut, kHeader + refusal.strMessage) << refusal.szCase;
        EXPECT_EQ(run.strErr.find(kWarning), std::string::npos) << refusal.szCase;
        std::vector<std::pair<std::string, std::string>> after;
        for (const std::string& strName : dir.Entries())
            after.emplace_back(strName, ReadBytes(dir / strName));
        EXPECT_EQ(after, before) << refusal.szCase;
    }
}

// A name that cannot be made is told before the conversion runs (-w would
// report the score's warning), and the old files stay.
TEST_P(OutputPair, NamesThatCannotBeMadeAreFoundBeforeTheWork) {
    const std::string strLong(253, 'n');  // fits; its map's name does not
    const std::string strTooLong(256, 'n');
    const struct {
        std::vector<std::string> args;
        std::string strMessage;
    } cases[] = {
        {{"-w", "-map", "-of", strLong, "song.3mle"},
         "main() - Error to open source map output file [" + strLong + ".map]"},
        {{"-w", "-of", strTooLong, "song.3mle"},
         "MML.Open() - Error to open MSD output file [" + strTooLong + "]"},
        {{"-w", "-map", "-of", "missing/x.msd", "song.3mle"},
         "MML.Open() - Error to open MSD output file [missing/x.msd]"},
    };
    for (const auto& failing : cases) {
        ScratchDir dir;
        WriteBytes(dir / "song.3mle", kScore);
        WriteBytes(dir / strLong, kOldMsd);
        const CliResult run = Run(dir, failing.args);
        EXPECT_EQ(run.nStatus, 1) << failing.strMessage;
        EXPECT_EQ(run.strOut, kHeader + failing.strMessage);
        EXPECT_EQ(run.strErr.find(kWarning), std::string::npos) << run.strErr;
        EXPECT_EQ(ReadBytes(dir / strLong), kOldMsd);
        EXPECT_EQ(dir.Entries(), (std::vector<std::string>{strLong, "song.3mle"}));
    }
}

}  // namespace
