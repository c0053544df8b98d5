// The custom MML file named by the settings, in a folder whose name is not
// ASCII: read as it is in any other folder, and an unreadable one said so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lsp/tests/lsp_client.h"
#include "lsp/uri.h"

namespace {

namespace fs = std::filesystem;

std::string ExampleText(const std::string& strName) {
    std::ifstream in(fs::path(QUILLBEAT_SOURCE_DIR) / "examples" / strName, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct stPublished {
    std::vector<json> score;
    std::vector<json> custom;
};

// The diagnostics of the warnings example in `folder`, its custom MML file
// `strCustomFile` (relative to the score's folder), as the server publishes them.
stPublished CheckIn(const fs::path& folder, const std::string& strCustomFile) {
    const std::string strFolder = folder.generic_u8string();
    const std::string strScoreUri = FileUriOfPath(strFolder + "/warnings.3mle");
    const std::string strCustomUri = FileUriOfPath(strFolder + "/" + strCustomFile);
    const ServerRun run = RunOn(
        Initialize(
            {{"findTempo", true}, {"removeInstruments", true}, {"customMMLFile", strCustomFile}}) +
        Open(strScoreUri, ExampleText("warnings.3mle")) + ShutdownAndExit());
    EXPECT_EQ(run.nStatus, 0);
    stPublished published;
    for (const json& message : run.Published(strScoreUri))
        published.score.push_back(message["diagnostics"]);
    for (const json& message : run.Published(strCustomUri))
        published.custom.push_back(message["diagnostics"]);
    return published;
}

TEST(LspCustomFile, ReadInAFolderOfAnyName) {
    const fs::path root = fs::temp_directory_path() /
                          ("quillbeat-lsp-custom-" +
                           std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(root);
    const fs::path plain = root / "plain";
    const fs::path named = root / fs::u8path("\xE6\x9B\xB2");  // 曲
    for (const fs::path& folder : {plain, named}) {
        fs::create_directories(folder / "folder.custom");
        std::ofstream(folder / "warnings.custom", std::ios::binary)
            << ExampleText("warnings.custom");
    }
    const stPublished wanted = CheckIn(plain, "warnings.custom");
    const stPublished got = CheckIn(named, "warnings.custom");
    ASSERT_EQ(wanted.custom.size(), 1u);
    ASSERT_FALSE(wanted.custom[0].empty());
    EXPECT_EQ(got.custom, wanted.custom);
    EXPECT_EQ(got.score, wanted.score);

    // A folder in the file's place is not read, and the score says why.
    const stPublished refused = CheckIn(named, "folder.custom");
    ASSERT_FALSE(refused.score.empty());
    ASSERT_FALSE(refused.score.back().empty());
    const std::string strMessage = refused.score.back().at(0)["message"];
    EXPECT_NE(strMessage.find("\xE6\x9B\xB2"), std::string::npos) << strMessage;
    EXPECT_NE(strMessage.find("folder.custom is not read: it is not a regular file"),
              std::string::npos)
        << strMessage;
    fs::remove_all(root);
}

}  // namespace
