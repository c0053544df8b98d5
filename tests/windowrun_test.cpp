// The program in a console window of its own: each score dropped on it
// converted into the bytes of the classic run and told in words; and, run
// from a console a user opened, the classic run itself, byte for byte.
#include "frontend/windowrun.h"

#include <gtest/gtest.h>

#include <sstream>

#include "conversion/diagnosticprinter.h"
#include "conversion/memorystore.h"
#include "frontend/diagnosticreport.h"
#include "frontend/driver.h"
#include "tests/cli_support.h"

namespace {

namespace fs = std::filesystem;

std::string Example(const std::string& strName) {
    return ReadBytes(fs::path(QUILLBEAT_SOURCE_DIR) / "examples" / strName);
}

struct stRun {
    int nStatus = -1;
    std::string strOut;
    std::string strErr;
    std::string strMsd;
    std::vector<stDiagnostic> records;  // of a run with a report that keeps them
};

enum class Face { CLASSIC, WINDOW, CLASSIC_KEEPING_RECORDS };

// One run on the score `strScore` held in memory as "song.3mle", with
// `strCustom` as any custom MML file it names.
stRun RunInMemory(Face face, ArgV args, const std::string& strScore, const std::string& strCustom) {
    stRun run;
    args.push_back("song.3mle");
    MemoryStore store(strScore, &run.strMsd);
    store.HoldCustomMML(strCustom);
    ConversionRequest where;
    where.pFiles = &store;
    std::ostringstream out;
    std::ostringstream errors;
    DiagnosticReport report(nullptr, &run.records, false);
    if (face == Face::CLASSIC_KEEPING_RECORDS) where.pDiagnostics = &report;
    run.nStatus = face == Face::WINDOW ? RunInOwnWindow(args, out, errors, where)
                                       : RunProgram(args, out, &errors, where);
    run.strOut = out.str();
    run.strErr = errors.str();
    return run;
}

bool Contains(const std::string& strText, const std::string& strPart) {
    return strText.find(strPart) != std::string::npos;
}

struct ExampleCase {
    ArgV options;
    const char* szScore;
    const char* szCustom;
};

// The examples with their options, a verbose run, one with every option
// that changes the bytes, and the score with a syntax error.
const ExampleCase kExamples[] = {
    {{"-ft", "-acf", "nocturne.custom"}, "nocturne.3mle", "nocturne.custom"},
    {{"-ft", "-rc"}, "march.3mle", nullptr},
    {{"-ri", "-ac", "V12"}, "etude.3mle", nullptr},
    {{"-ft", "-ri", "-acf", "warnings.custom"}, "warnings.3mle", "warnings.custom"},
    {{"-v", "-rc", "-ac", "L8"}, "warnings.3mle", nullptr},
    {{}, "nocturne.3mle", nullptr},
    {{}, "unsectioned.3mle", nullptr},
    {{"-ft", "-v"}, "unsectioned.3mle", nullptr},
};

// Each score converts into the classic run's MSD bytes and messages, then
// says where the MSD file went and how many changes -w tells of, or shows
// the error as -w shows it.
TEST(OwnWindow, EachScoreIsTheClassicRunThenToldInWords) {
    for (const ExampleCase& c : kExamples) {
        const std::string strScore = Example(c.szScore);
        const std::string strCustom = c.szCustom != nullptr ? Example(c.szCustom) : "";
        const std::string strWhat = std::string(c.szScore) + " " + std::to_string(c.options.size());
        const stRun classic = RunInMemory(Face::CLASSIC, c.options, strScore, strCustom);
        const stRun window = RunInMemory(Face::WINDOW, c.options, strScore, strCustom);
        ArgV warned = c.options;
        warned.insert(warned.begin(), "-w");
        const stRun told = RunInMemory(Face::CLASSIC_KEEPING_RECORDS, warned, strScore, strCustom);
        EXPECT_EQ(window.nStatus, classic.nStatus) << strWhat;
        EXPECT_EQ(window.strMsd, classic.strMsd) << strWhat;
        EXPECT_EQ(window.strErr, "") << strWhat;
        // The classic messages, then the words; a message that ends mid-line
        // is ended first.
        ASSERT_EQ(window.strOut.compare(0, classic.strOut.size(), classic.strOut), 0)
            << strWhat << "\n"
            << window.strOut;
        const std::string strWords = window.strOut.substr(classic.strOut.size());
        if (!classic.strOut.empty() && classic.strOut.back() != '\n') {
            EXPECT_EQ(strWords.compare(0, 1, "\n"), 0) << strWhat;
        }
        long nChanges = 0;
        for (const stDiagnostic& record : told.records) nChanges += record.bError ? 0 : 1;
        if (classic.nStatus == EXIT_STATUS_OK) {
            EXPECT_TRUE(Contains(strWords, "Converted song.3mle\ninto song.3mle.msd.\n"))
                << strWhat << "\n"
                << strWords;
            const std::string strCount =
                nChanges == 0 ? "No change was made"
                              : std::to_string(nChanges) +
                                    (nChanges == 1 ? " change was made" : " changes were made");
            EXPECT_TRUE(Contains(strWords, strCount)) << strWhat << "\n" << strWords;
            if (nChanges > 0) {
                // The command it gives, run, shows those changes and writes
                // the same bytes.
                const std::string strLead = "\n  quillbeat.exe ";
                const std::size_t nAt = strWords.find(strLead);
                ASSERT_NE(nAt, std::string::npos) << strWhat << "\n" << strWords;
                std::istringstream command(strWords.substr(
                    nAt + strLead.size(), strWords.find('\n', nAt + 1) - nAt - strLead.size()));
                ArgV commandArgs;
                for (std::string strArg; command >> strArg;) commandArgs.push_back(strArg);
                ASSERT_FALSE(commandArgs.empty());
                EXPECT_EQ(commandArgs.front(), "-w") << strWhat;
                EXPECT_EQ(commandArgs.back(), "song.3mle") << strWhat;
                commandArgs.pop_back();
                const stRun again =
                    RunInMemory(Face::CLASSIC_KEEPING_RECORDS, commandArgs, strScore, strCustom);
                EXPECT_EQ(again.records.size(), told.records.size()) << strWhat;
                EXPECT_EQ(again.strMsd, classic.strMsd) << strWhat;
            }
        } else {
            ASSERT_FALSE(told.records.empty()) << strWhat;
            // The error as -w gives it, its line and caret too.
            for (const stDiagnostic& record : told.records) {
                if (!record.bError) continue;
                EXPECT_TRUE(Contains(strWords, FormatDiagnostic(record))) << strWhat << "\n"
                                                                          << strWords;
            }
            EXPECT_TRUE(
                Contains(strWords, "Not converted: song.3mle\nsong.3mle.msd was not written.\n"))
                << strWhat << "\n"
                << strWords;
        }
    }
}

// With -w (a shortcut may give it) the diagnostics go where -w sends them,
// byte for byte, and the words do not count them again.
TEST(OwnWindow, WarningsGivenAreTheClassicDiagnostics) {
    const ArgV options = {"-w", "-ft", "-acf", "nocturne.custom"};
    const stRun classic =
        RunInMemory(Face::CLASSIC, options, Example("nocturne.3mle"), Example("nocturne.custom"));
    const stRun window =
        RunInMemory(Face::WINDOW, options, Example("nocturne.3mle"), Example("nocturne.custom"));
    EXPECT_EQ(window.strErr, classic.strErr);
    EXPECT_TRUE(Contains(window.strErr, ": warning: ")) << window.strErr;
    EXPECT_EQ(window.strMsd, classic.strMsd);
    // Counted as -w counts them, the summary line of its run.
    const std::size_t nAt = classic.strErr.find("quillbeat: ");
    ASSERT_NE(nAt, std::string::npos) << classic.strErr;
    const std::string strCount =
        classic.strErr.substr(nAt + 11, classic.strErr.find(' ', nAt + 11) - nAt - 11);
    EXPECT_TRUE(Contains(window.strOut, strCount + " changes were made to the music as written: "
                                                   "-w lists them above.\n"))
        << window.strOut;
}

// A double-click, or options alone: the words that say to drop a score.
// Wrong arguments and -h with a score: the classic help screen.
TEST(OwnWindow, WithoutAScoreItSaysToDropOne) {
    const struct {
        ArgV args;
        int nStatus;
    } cases[] = {{{}, EXIT_STATUS_OK}, {{"-ft", "-ri"}, EXIT_STATUS_USAGE}};
    for (const auto& c : cases) {
        std::ostringstream out;
        std::ostringstream errors;
        EXPECT_EQ(RunInOwnWindow(c.args, out, errors), c.nStatus);
        EXPECT_EQ(out.str().compare(0, kHeader.size(), kHeader), 0) << out.str();
        EXPECT_TRUE(Contains(out.str(), "To convert a score, drop it on quillbeat.exe"))
            << out.str();
        EXPECT_FALSE(Contains(out.str(), "Usage quillbeat")) << out.str();
        EXPECT_EQ(errors.str(), "");
    }
    for (const ArgV& args : {ArgV{"-h", "song.3mle"}, ArgV{"song.3mle", "-of"}}) {
        std::ostringstream windowOut;
        std::ostringstream classicOut;
        std::ostringstream errors;
        EXPECT_EQ(RunInOwnWindow(args, windowOut, errors), RunProgram(args, classicOut, &errors));
        EXPECT_EQ(windowOut.str(), classicOut.str());
        EXPECT_TRUE(Contains(windowOut.str(), "Usage quillbeat")) << windowOut.str();
    }
}

// Scores in a scratch folder, named as Explorer names them: whole.
class DroppedScores : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteBytes(dir / "first.3mle", Example("nocturne.3mle"));
        WriteBytes(dir / "broken.3mle", Example("unsectioned.3mle"));
        WriteBytes(dir / "broken.3mle.msd", "previous good file");
        WriteBytes(dir / "last.3mle", Example("warnings.3mle"));
    }
    std::string Name(const std::string& strName) const { return (dir / strName).u8string(); }

    ScratchDir dir;
};

TEST_F(DroppedScores, EachIsConvertedAndTold) {
    // What the classic run writes for each score alone.
    std::vector<std::string> wanted;
    for (const char* szName : {"first.3mle", "last.3mle"}) {
        std::ostringstream out;
        ASSERT_EQ(RunProgram({Name(szName)}, out, nullptr), EXIT_STATUS_OK);
        wanted.push_back(ReadBytes(dir / (std::string(szName) + ".msd")));
        fs::remove(dir / (std::string(szName) + ".msd"));
    }
    std::ostringstream out;
    std::ostringstream errors;
    EXPECT_EQ(
        RunInOwnWindow({Name("first.3mle"), Name("broken.3mle"), Name("last.3mle")}, out, errors),
        EXIT_STATUS_FAILED);
    EXPECT_EQ(ReadBytes(dir / "first.3mle.msd"), wanted[0]);
    EXPECT_EQ(ReadBytes(dir / "last.3mle.msd"), wanted[1]);
    EXPECT_EQ(ReadBytes(dir / "broken.3mle.msd"), "previous good file");
    const std::string strOut = out.str();
    for (const char* szName : {"first.3mle", "last.3mle"}) {
        EXPECT_TRUE(
            Contains(strOut, "Converted " + Name(szName) + "\ninto " + Name(szName) + ".msd.\n"))
            << strOut;
    }
    EXPECT_TRUE(
        Contains(strOut, Name("broken.3mle") + ":2:3: error: MML before the first section header"))
        << strOut;
    EXPECT_TRUE(Contains(strOut, "Not converted: " + Name("broken.3mle") + "\n")) << strOut;
    EXPECT_TRUE(Contains(strOut, "\n3 scores: 2 converted, 1 not.\n")) << strOut;
    // One header for them all.
    EXPECT_EQ(strOut.find(kHeader, 1), std::string::npos) << strOut;
}

TEST_F(DroppedScores, OneOutputNameForSeveralIsRefused) {
    std::ostringstream out;
    std::ostringstream errors;
    EXPECT_EQ(RunInOwnWindow({"-of", Name("out.msd"), Name("first.3mle"), Name("last.3mle")}, out,
                             errors),
              EXIT_STATUS_USAGE);
    EXPECT_TRUE(Contains(out.str(), "none was converted")) << out.str();
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"broken.3mle", "broken.3mle.msd",
                                                       "first.3mle", "last.3mle"}));
}

// quillbeat as built, run with pipes as a script runs it (no window of its
// own), gives the classic run's every byte and status for what a drop gives:
// several names (the last one wins), none, a broken one among them.
TEST_F(DroppedScores, FromAConsoleOfAUserTheRunIsClassic) {
    const struct {
        ArgV args;
        const char* szWritten;  // the one MSD file the run writes, if any
    } cases[] = {
        {{Name("first.3mle"), Name("last.3mle")}, "last.3mle.msd"},
        {{}, nullptr},
        {{Name("first.3mle"), Name("broken.3mle")}, nullptr},
        {{Name("broken.3mle"), Name("first.3mle"), Name("last.3mle")}, "last.3mle.msd"},
        {{"-w", Name("last.3mle"), Name("first.3mle")}, "first.3mle.msd"},
    };
    for (const auto& c : cases) {
        const ArgV& args = c.args;
        const std::string strWhat = std::to_string(args.size()) + " arguments";
        const CliResult exe = RunQuillbeat(dir, args);
        const std::vector<std::string> exeEntries = dir.Entries();
        std::vector<std::string> exeMsd;
        for (const char* szName : {"first.3mle.msd", "broken.3mle.msd", "last.3mle.msd"})
            exeMsd.push_back(fs::exists(dir / szName) ? ReadBytes(dir / szName) : "(none)");
        for (const char* szName : {"first.3mle.msd", "last.3mle.msd"}) fs::remove(dir / szName);
        WriteBytes(dir / "broken.3mle.msd", "previous good file");

        std::ostringstream out;
        std::ostringstream errors;
        const int nStatus = RunProgram(args, out, &errors);
        EXPECT_EQ(exe.nStatus, nStatus) << strWhat;
        EXPECT_EQ(exe.strOut, out.str()) << strWhat;
        EXPECT_EQ(exe.strErr, errors.str()) << strWhat;
        EXPECT_EQ(exeEntries, dir.Entries()) << strWhat;
        std::vector<std::string> classicMsd;
        for (const char* szName : {"first.3mle.msd", "broken.3mle.msd", "last.3mle.msd"})
            classicMsd.push_back(fs::exists(dir / szName) ? ReadBytes(dir / szName) : "(none)");
        EXPECT_EQ(exeMsd, classicMsd) << strWhat;
        // The last name wins: the names before it are not converted.
        for (const char* szName : {"first.3mle.msd", "last.3mle.msd"}) {
            const bool bWritten = c.szWritten != nullptr && std::string(c.szWritten) == szName;
            EXPECT_EQ(fs::exists(dir / szName), bWritten) << strWhat << " " << szName;
        }
        EXPECT_EQ(ReadBytes(dir / "broken.3mle.msd"), "previous good file") << strWhat;
        for (const char* szName : {"first.3mle.msd", "last.3mle.msd"}) fs::remove(dir / szName);
        WriteBytes(dir / "broken.3mle.msd", "previous good file");
    }
}

}  // namespace
