// The bundled example scores: converting each one must give exactly the MSD
// file committed beside it, so the examples never drift from the program.
#include <gtest/gtest.h>

#include "tests/cli_support.h"

namespace {

struct Example {
    std::string strName;
    std::vector<std::string> options;
};

TEST(Examples, EachConvertsToItsCommittedMsdFile) {
    const std::filesystem::path examples = std::filesystem::path(QUILLBEAT_SOURCE_DIR) / "examples";
    const Example cases[] = {
        {"nocturne", {"-ft", "-acf", (examples / "nocturne.custom").string()}},
        {"march", {"-ft", "-rc"}},
        {"etude", {"-ri", "-ac", "V12"}},
    };
    for (const Example& example : cases) {
        ScratchDir dir;
        std::vector<std::string> args = example.options;
        args.insert(args.end(),
                    {"-of", "out.msd", (examples / (example.strName + ".3mle")).string()});
        const CliResult run = RunQuillbeat(dir, args);
        EXPECT_EQ(run.nStatus, 0) << example.strName << ": " << run.strOut;
        const std::string strExpected = ReadBytes(examples / (example.strName + ".msd"));
        ASSERT_FALSE(strExpected.empty()) << example.strName;
        EXPECT_EQ(ReadBytes(dir / "out.msd"), strExpected) << example.strName;
    }
}

}  // namespace
