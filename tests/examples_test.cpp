// The bundled example scores: converting each one must give exactly the MSD
// file committed beside it, so the examples never drift from the program;
// with -w they give the same file and output, and the scores made to show
// the diagnostics give the ones committed beside them.
#include <gtest/gtest.h>

#include "tests/cli_support.h"

namespace {

namespace fs = std::filesystem;

struct Example {
    std::string strName;
    std::vector<std::string> options;
};

const fs::path kExamples = fs::path(QUILLBEAT_SOURCE_DIR) / "examples";

const Example kCases[] = {
    {"nocturne", {"-ft", "-acf", "nocturne.custom"}},
    {"march", {"-ft", "-rc"}},
    {"etude", {"-ri", "-ac", "V12"}},
    {"warnings", {"-ft", "-ri", "-acf", "warnings.custom"}},
};

// A scratch directory holding a copy of every example, so that the files
// are named on the command line as the committed diagnostics name them.
class ExampleDir : public ScratchDir {
  public:
    ExampleDir() {
        for (const auto& entry : fs::directory_iterator(kExamples)) {
            fs::copy_file(entry.path(), path / entry.path().filename());
        }
    }
};

// The lines of `strText` that do not begin with a space: the first line of
// each diagnostic and the summary.
std::vector<std::string> FirstLines(const std::string& strText) {
    std::vector<std::string> lines;
    std::istringstream in(strText);
    for (std::string strLine; std::getline(in, strLine);) {
        if (!strLine.empty() && strLine[0] != ' ') lines.push_back(strLine);
    }
    return lines;
}

TEST(Examples, EachConvertsToItsCommittedMsdFile) {
    for (const Example& example : kCases) {
        ExampleDir dir;
        std::vector<std::string> args = example.options;
        args.insert(args.end(), {"-of", "out.msd", example.strName + ".3mle"});
        const CliResult run = RunQuillbeat(dir, args);
        EXPECT_EQ(run.nStatus, 0) << example.strName << ": " << run.strOut;
        const std::string strExpected = ReadBytes(kExamples / (example.strName + ".msd"));
        ASSERT_FALSE(strExpected.empty()) << example.strName;
        EXPECT_EQ(ReadBytes(dir / "out.msd"), strExpected) << example.strName;
    }
}

TEST(Examples, WarningsChangeNothingButStandardError) {
    std::vector<Example> cases(std::begin(kCases), std::end(kCases));
    cases.push_back({"unsectioned", {}});
    for (const Example& example : cases) {
        ExampleDir dir;
        for (const bool bVerbose : {false, true}) {
            std::vector<std::string> args = example.options;
            if (bVerbose) args.push_back("-v");
            args.insert(args.end(), {"-of", "plain.msd", example.strName + ".3mle"});
            const CliResult plain = RunQuillbeat(dir, args);
            args.insert(args.begin(), "-w");
            args[args.size() - 2] = "warned.msd";
            const CliResult warned = RunQuillbeat(dir, args);
            EXPECT_EQ(warned.nStatus, plain.nStatus) << example.strName;
            EXPECT_EQ(warned.strOut, plain.strOut) << example.strName;
            EXPECT_EQ(plain.strErr, "") << example.strName;
            EXPECT_EQ(fs::exists(dir / "warned.msd"), fs::exists(dir / "plain.msd"));
            EXPECT_EQ(ReadBytes(dir / "warned.msd"), ReadBytes(dir / "plain.msd"))
                << example.strName;
            EXPECT_FALSE(FirstLines(warned.strErr).empty()) << "the summary at least";
        }
    }
}

TEST(Examples, DiagnosticsAsCommitted) {
    const Example cases[] = {kCases[3], {"unsectioned", {}}};
    for (const Example& example : cases) {
        ExampleDir dir;
        std::vector<std::string> args = example.options;
        args.insert(args.begin(), "-w");
        args.insert(args.end(), {"-of", "out.msd", example.strName + ".3mle"});
        const CliResult run = RunQuillbeat(dir, args);
        const std::vector<std::string> expected =
            FirstLines(ReadBytes(kExamples / (example.strName + ".diagnostics")));
        ASSERT_GT(expected.size(), 1u) << example.strName;
        const std::vector<std::string> got = FirstLines(run.strErr);
        for (std::size_t nLine = 0; nLine < std::max(expected.size(), got.size()); ++nLine) {
            EXPECT_EQ(nLine < got.size() ? got[nLine] : "<missing>",
                      nLine < expected.size() ? expected[nLine] : "<none>")
                << example.strName << ".diagnostics line " << nLine + 1;
        }
    }
}

TEST(Examples, TheWarningsScoreShowsEveryKindOfWarning) {
    const std::string strLines = ReadBytes(kExamples / "warnings.diagnostics") +
                                 ReadBytes(kExamples / "unsectioned.diagnostics");
    for (const char* szKind :
         {"syntax", "section", "unplayed", "remark", "block-remark", "tie", "join", "length-dot",
          "octave", "tilde", "volume", "instrument", "custom", "tempo"}) {
        EXPECT_NE(strLines.find(std::string("[") + szKind + "]\n"), std::string::npos) << szKind;
    }
}

}  // namespace
