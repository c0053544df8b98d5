// -map on the command line: the source map beside the MSD file, its name, and
// the safety of the MSD file for it: replaced only after a complete MSD file,
// never the score, and kept as it was by a failed conversion.
#include <gtest/gtest.h>

#include "tests/cli_output.h"
#include "tests/cli_support.h"

namespace {

namespace fs = std::filesystem;

// Runs the converter in a scratch folder and judges -map by what is on disk afterwards: the bytes
// of the MSD file and of its map, and the exact list of entries. Each test writes its score first,
// with any older output that has to survive, then calls Run and checks the exit status. The
// success case holds two mapped runs against one without -map; the failure cases plant old files
// and look for them unchanged.
const std::string kScore = "[Lead]\r\nt120 v20 c4&c4\r\n[Bass]\r\no3 c2\r\n";

class SourceMapCli : public CliOutput {};

// The mappings field of a source map.
std::string MappingsOf(const std::string& strMap) {
    const std::string strStart = "\"mappings\":\"";
    const std::string::size_type nStart = strMap.find(strStart);
    if (nStart == std::string::npos) return "<no mappings>";
    const std::string::size_type nEnd = strMap.find('"', nStart + strStart.size());
    // From "mappings":"AAAA" this takes AAAA. The next quote ends the field, because mappings
    // consist of base64 digits, commas and semicolons; if no quote follows, substr stops at the
    // end of the text.
    return strMap.substr(nStart + strStart.size(), nEnd - nStart - strStart.size());
}

INSTANTIATE_TEST_SUITE_P(TempFiles, SourceMapCli, ::testing::Bool(), CliOutput::ParamName);

TEST_P(SourceMapCli, MapBesideTheMsdFile) {
    ScratchDir dir;
    WriteBytes(dir / "song.3mle", kScore);
    fs::create_directory(dir / "out");
    // The run without -map supplies the bytes that both mapped runs must reproduce.
    ASSERT_EQ(Run(dir, {"-ft", "-of", "plain.msd", "song.3mle"}).nStatus, 0);
    const CliResult named = Run(dir, {"-ft", "-map", "song.3mle"});
    EXPECT_EQ(named.nStatus, 0);
    EXPECT_EQ(named.strOut, kHeader);
    const CliResult other = Run(dir, {"-map", "-ft", "-of", "out/x.msd", "song.3mle"});
    EXPECT_EQ(other.nStatus, 0);
    EXPECT_EQ(ReadBytes(dir / "song.3mle.msd"), ReadBytes(dir / "plain.msd"));
    EXPECT_EQ(ReadBytes(dir / "out/x.msd"), ReadBytes(dir / "plain.msd"));
    const std::string strMap = ReadBytes(dir / "song.3mle.msd.map");
    // With position 0, rfind can match only at the very start, so this checks a prefix, the order
    // of the fields included.
    EXPECT_EQ(strMap.rfind("{\"version\":3,\"file\":\"song.3mle.msd\","
                           "\"x_quillbeat_columns\":\"bytes\",\"mappings\":\"",
                           0),
              0u)
        << strMap;
    EXPECT_NE(strMap.find("\"sources\":[\"song.3mle\"],"), std::string::npos) << strMap;
    const std::string strOther = ReadBytes(dir / "out/x.msd.map");
    EXPECT_NE(strOther.find("\"file\":\"x.msd\""), std::string::npos) << strOther;
    // The score's path is relative to the folder of the map: from out/ it lies one level up.
    EXPECT_NE(strOther.find("\"sources\":[\"../song.3mle\"],"), std::string::npos) << strOther;
    EXPECT_EQ(MappingsOf(strOther), MappingsOf(strMap));
    // The "<no mappings>" fallback has 13 characters, so this also fails when the two maps agree
    // only because both lack the field.
    EXPECT_GT(MappingsOf(strMap).size(), 20u);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"out", "plain.msd", "song.3mle",
                                                       "song.3mle.msd", "song.3mle.msd.map"}));
}

TEST_P(SourceMapCli, FailedConversionKeepsTheOldMap) {
    ScratchDir dir;
    // A note before the first section header is an error, which makes the conversion fail.
    WriteBytes(dir / "song.3mle", "c\n" + kScore);
    WriteBytes(dir / "song.3mle.msd", "previous good file");
    WriteBytes(dir / "song.3mle.msd.map", "previous map");
    EXPECT_EQ(Run(dir, {"-map", "song.3mle"}).nStatus, 1);
    EXPECT_EQ(ReadBytes(dir / "song.3mle.msd"), "previous good file");
    EXPECT_EQ(ReadBytes(dir / "song.3mle.msd.map"), "previous map");
    EXPECT_EQ(dir.Entries(),
              (std::vector<std::string>{"song.3mle", "song.3mle.msd", "song.3mle.msd.map"}));
    // Without an old map, none is left either.
    fs::remove(dir / "song.3mle.msd.map");
    EXPECT_EQ(Run(dir, {"-map", "-w", "song.3mle"}).nStatus, 1);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"song.3mle", "song.3mle.msd"}));
}

TEST_P(SourceMapCli, MapThatCannotBeWrittenOrIsTheScore) {
    ScratchDir dir;
    WriteBytes(dir / "song.3mle", kScore);
    WriteBytes(dir / "song.3mle.msd", "previous good file");
    // A folder in the map's place cannot be opened as an output file, so the map fails while the
    // score itself is good.
    fs::create_directory(dir / "song.3mle.msd.map");
    const CliResult folder = Run(dir, {"-map", "song.3mle"});
    EXPECT_EQ(folder.nStatus, 1);
    EXPECT_EQ(folder.strOut,
              kHeader + "main() - Error to open source map output file [song.3mle.msd.map]");
    EXPECT_EQ(ReadBytes(dir / "song.3mle.msd"), "previous good file");

    // A score named like the map of its own output is not written over.
    WriteBytes(dir / "x.map", kScore);
    // Output x gives the map the name x.map, which here is the score.
    const CliResult score = Run(dir, {"-map", "-of", "x", "x.map"});
    EXPECT_EQ(score.nStatus, 1);
    EXPECT_EQ(score.strOut,
              kHeader + "main() - Source map output file is the MML input file [x.map]");
    EXPECT_EQ(ReadBytes(dir / "x.map"), kScore);
    // There is no x in the list: the name clash must leave no MSD file behind either.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"song.3mle", "song.3mle.msd",
                                                       "song.3mle.msd.map", "x.map"}));
    EXPECT_TRUE(fs::is_empty(dir / "song.3mle.msd.map"));
}

}  // namespace
