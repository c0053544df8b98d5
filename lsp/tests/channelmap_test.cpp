// quillbeat/channelMap: the channels of every example as its MSD file defines
// them, the header of each section to go to, and a document not open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "lsp/tests/lsp_client.h"
#include "tests/msd_definitions.h"

namespace {

namespace fs = std::filesystem;

// Reads in binary mode, so line ends reach the server as the file has them. A file that cannot be
// opened gives an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each call starts a server run of its own, so no document or setting carries over from one
// example to the next.
json ChannelMapOf(const std::string& strText) {
    const std::string strUri = "file:///music/song.3mle";
    const ServerRun run =
        RunOn(Initialize() + Open(strUri, strText) +
              Frame(Request(2, "quillbeat/channelMap", {{"textDocument", {{"uri", strUri}}}})) +
              ShutdownAndExit());
    return run.Answer(2)["result"];
}

TEST(LspChannelMap, EveryExampleAsItsMsdFileDefinesIt) {
    const fs::path examples = fs::path(QUILLBEAT_SOURCE_DIR) / "examples";
    int nCompared = 0;
    for (const auto& entry : fs::directory_iterator(examples)) {
        if (entry.path().extension() != ".msd") continue;
        fs::path score = entry.path();
        score.replace_extension(".3mle");
        SCOPED_TRACE(score.filename().string());
        const json map = ChannelMapOf(ReadFile(score));
        const std::vector<stMsdDefinition> definitions = MsdDefinitions(ReadFile(entry.path()));
        // An assertion that ends the test, because the loop below indexes `channels` by the
        // positions of `definitions`.
        ASSERT_EQ(map["channels"].size(), definitions.size());
        for (std::size_t n = 0; n < definitions.size(); ++n) {
            const json& channel = map["channels"][n];
            EXPECT_EQ(channel["channel"], definitions[n].strChannel);
            // A channel without a section has null here and is matched with an empty content key.
            EXPECT_EQ(channel["section"].is_null() ? "" : channel["section"]["contentKey"],
                      definitions[n].strContentKey)
                << definitions[n].strChannel;
        }
        ++nCompared;
    }
    // Keeps the loop from passing with nothing compared; a pair added to the examples changes this
    // number.
    EXPECT_EQ(nCompared, 4);
}

TEST(LspChannelMap, SectionsWithTheirHeadersAndTheUnplayed) {
    std::string strScore = "[Settings]\n  [ Lead ]\nc\n";
    for (int n = 2; n <= 18; ++n) strScore += "[P" + std::to_string(n) + "]\n";
    const json map = ChannelMapOf(strScore);
    ASSERT_EQ(map["channels"].size(), 18u);
    const json& lead = map["channels"][0]["section"];
    EXPECT_EQ(lead["name"], "Lead");
    // Positions count from 0: two blanks put the bracket at character 2, and the 8 characters of
    // "[ Lead ]" end before 10.
    EXPECT_EQ(lead["range"], json::parse(R"({"start":{"line":1,"character":2},
                                             "end":{"line":1,"character":10}})"));
    // With this channel left empty, 18 channels hold 17 sections, so the eighteenth section is the
    // one left over.
    EXPECT_TRUE(map["channels"][6]["section"].is_null());  // FMR
    ASSERT_EQ(map["unplayed"].size(), 1u);
    EXPECT_EQ(map["unplayed"][0]["name"], "P18");
    EXPECT_EQ(map["unplayed"][0]["contentKey"], "CH18");
    EXPECT_EQ(map["unplayed"][0]["range"]["start"]["line"], 19);

    const ServerRun run =
        RunOn(Initialize() +
              Frame(Request(2, "quillbeat/channelMap",
                            {{"textDocument", {{"uri", "file:///not/open.3mle"}}}})) +
              ShutdownAndExit());
    // An error answer would have no `result`, so its presence is checked before its null.
    EXPECT_TRUE(run.Answer(2).contains("result"));
    EXPECT_TRUE(run.Answer(2)["result"].is_null());
}

}  // namespace
