// A map for names of any bytes on POSIX: a byte that is no part of a UTF-8
// character is written as U+FFFD, so that the map stays JSON; "\" and ":" are
// bytes of a name, as "/" alone separates them. And -map with an MSD output
// that has no folder for a map (a FIFO, a standard stream) is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/cli_output.h"
#include "tests/cli_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kScore = "[Lead]\r\nt120 v20 c4&c4\r\n";

class MapNames : public CliOutput {};

INSTANTIATE_TEST_SUITE_P(TempFiles, MapNames, ::testing::Bool(), CliOutput::ParamName);

// The text of the JSON array or string after `"strField":` in `strMap`, up to
// the byte `chEnd` that closes it.
std::string FieldText(const std::string& strMap, const std::string& strField, char chEnd) {
    const std::string strKey = "\"" + strField + "\":";
    const std::string::size_type nStart = strMap.find(strKey);
    if (nStart == std::string::npos) return "<none>";
    const std::string::size_type nEnd = strMap.find(chEnd, nStart + strKey.size() + 1);
    return strMap.substr(nStart + strKey.size(), nEnd + 1 - nStart - strKey.size());
}

TEST_P(MapNames, EveryByteOfANameGivesJson) {
    const struct {
        const char* szCase;
        std::string strScore;  // the score's path from the run's folder
        std::string strMsd;    // the MSD file's, from the same folder
        std::string strFile;   // what the map's "file" says, in JSON
        std::string strSources;
    } cases[] = {
        {"a Latin-1 name", "caf\xe9.3mle", "caf\xe9.msd", R"("caf\ufffd.msd")",
         R"(["caf\ufffd.3mle"])"},
        {"UTF-8 stays as it is", "caf\xc3\xa9.3mle", "\xc3\xa9.msd", "\"\xc3\xa9.msd\"",
         "[\"caf\xc3\xa9.3mle\"]"},
        {"a character cut short, an overlong one and a surrogate", "\xe2\x82-\xc0\xaf-\xed\xa0\x80",
         "x.msd", R"("x.msd")", R"(["\ufffd\ufffd-\ufffd\ufffd-\ufffd\ufffd\ufffd"])"},
        {"beyond U+10FFFF and a lone continuation byte", "\xf4\x90\x80\x80\x80.3mle", "x.msd",
         R"("x.msd")", R"(["\ufffd\ufffd\ufffd\ufffd\ufffd.3mle"])"},
        {"a backslash is a byte of a name", "back\\slash.3mle", "out/x\\y.msd", R"("x\\y.msd")",
         R"(["../back\\slash.3mle"])"},
        {"so is a colon", "a:b.3mle", "out/x.msd", R"("x.msd")", R"(["../a:b.3mle"])"},
        {"a colon second in a name", "c:/song.3mle", "c:/x.msd", R"("x.msd")", R"(["song.3mle"])"},
    };
    for (const auto& named : cases) {
        SCOPED_TRACE(named.szCase);
        ScratchDir dir;
        for (const std::string& strPath : {named.strScore, named.strMsd}) {
            const fs::path folder = fs::path(strPath).parent_path();
            if (!folder.empty()) fs::create_directories(dir.path / folder);
        }
        WriteBytes(dir.path / named.strScore, kScore);
        const CliResult run = Run(dir, {"-map", "-of", named.strMsd, named.strScore});
        ASSERT_EQ(run.nStatus, 0) << run.strOut;
        const std::string strMap = ReadBytes(dir.path / (named.strMsd + ".map"));
        EXPECT_EQ(FieldText(strMap, "file", '"'), named.strFile) << strMap;
        EXPECT_EQ(FieldText(strMap, "sources", ']'), named.strSources) << strMap;
    }
}

// Beside the MSD file there is no place for a map, and nothing is written.
TEST_P(MapNames, AnOutputWithNoFolderForAMapIsRefused) {
    const struct {
        const char* szCase;
        std::string strOut;
    } cases[] = {
        {"a FIFO", "pipe.msd"},
        {"standard output, a file here", "/dev/stdout"},
        {"a descriptor", "/dev/fd/1"},
        {"a link to standard output", "link.msd"},
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.szCase);
        ScratchDir dir;
        WriteBytes(dir / "song.3mle", kScore);
        ASSERT_EQ(::mkfifo((dir / "pipe.msd").c_str(), 0600), 0);
        fs::create_symlink("/dev/stdout", dir / "link.msd");
        const CliResult run = Run(dir, {"-map", "-of", refused.strOut, "song.3mle"});
        EXPECT_EQ(run.nStatus, 1);
        EXPECT_EQ(run.strOut, kHeader +
                                  "main() - MSD output file is not a regular file for the source "
                                  "map [" +
                                  refused.strOut + "]");
        EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"link.msd", "pipe.msd", "song.3mle"}));
        if (refused.strOut[0] == '/') {
            EXPECT_FALSE(fs::exists(refused.strOut + ".map"));
        }
    }
}

}  // namespace
