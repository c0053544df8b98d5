// The command line as a user runs it: the help screen, argument errors, open
// errors, syntax errors, verbose echo, exit statuses and the MSD file's bytes.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/cli_output.h"
#include "tests/cli_support.h"
#include "tests/msd_lines.h"

namespace {

namespace fs = std::filesystem;

// Compared byte for byte. The text ends with a line end, and an argument error is expected
// directly after it, with no line end of its own.
const std::string kHelp =
    kHeader +
    "Usage quillbeat [-ft][-v][-ac custom_mml][-acf filename][-of filename][-ri][-h] "
    "input_file_name\n\n"
    "Optional parameters:\n\n"
    "-ft  Try to find the tempo on source MML and add it to all channels on destination file.\n"
    "-v   Turn on verbose mode.\n"
    "-ac  Add the custom_mml data to beginning of all channels on destination file.\n"
    "-acf Add custom MML to beginning of all channels based on content of file specified by "
    "parameter filename. See about how to make a custom MML file.\n"
    "-of  Output to file specified by filename.\n"
    "-ri  Generate destination file without the instruments of source MML.\n"
    "-rc  Remove generated comments on destination MML.\n"
    "-h   Show this help screen.\n\n"
    "How to make a custom MML file.\n"
    "If you want to use a custom MML file to each channel of source that you're converting, "
    "just create a file with the following format:\n\n"
    "FM1=<Custom_MML_command>\nFM2=<Custom_MML_command>\nFM3=<Custom_MML_command>\n"
    "FM4=<Custom_MML_command>\nFM5=<Custom_MML_command>\nFM6=<Custom_MML_command>\n"
    "FMR=<Custom_MML_command>\nFM8=<Custom_MML_command>\nFM9=<Custom_MML_command>\n"
    "PSG1=<Custom_MML_command>\nPSG2=<Custom_MML_command>\nPSG3=<Custom_MML_command>\n"
    "SCC1=<Custom_MML_command>\nSCC2=<Custom_MML_command>\nSCC3=<Custom_MML_command>\n"
    "SCC4=<Custom_MML_command>\nSCC5=<Custom_MML_command>\n\n"
    "Where <Custom_MML_command> is the MML that you want add to beginning of each specified "
    "channel.\n\n"
    "Written by the quillbeat developers.\n"
    "Scores are read in any letter case; MSD files get CR LF line ends.\n"
    "Exit status: 0 converted or help shown, 1 conversion failed, 2 bad arguments.\n"
    "Report problems together with the score that shows them.\n";

// Exercises several rules at once: CR LF line ends, a remark, MML spread over two lines with
// spaces in it, and a section without MML. [Settings] and [3MLE EXTENSION] get no channel, so
// Lead, Bass and Empty become CH1, CH2 and CH3.
const std::string kScore =
    "// demo\r\n[Settings]\r\nName = demo\r\n[3MLE EXTENSION]\r\n[Lead]\r\nT150 O4 L8\r\n"
    "CDEF GAB\r\n[Bass]\r\nO3 C2 G2\r\n[Empty]\r\n";

// The definitions for kScore with "-ac V12" and a custom file that names only PSG1. C1 is the V12
// put before every channel but FMR, and C2 is the L16 that follows it on PSG1. A channel with
// custom MML but no section ends in a comma, as "FM4=C1," does.
const std::vector<std::string> kDefinitions = {
    "FM1=C1,CH1", "FM2=C1,CH2", "FM3=C1,CH3", "FM4=C1,",  "FM5=C1,",     "FM6=C1,",
    "FMR=",       "FM7=C1,",    "FM8=C1,",    "FM9=C1,",  "PSG1=C1,C2,", "PSG2=C1,",
    "PSG3=C1,",   "SCC1=C1,",   "SCC2=C1,",   "SCC3=C1,", "SCC4=C1,",    "SCC5=C1,",
};

// Builds the expected MSD file for kScore, with or without the generated remarks. The custom MML
// comes before the channel contents, and the empty section Empty is written as "@0".
std::string WorkedExample(bool bRemarks) {
    std::vector<std::string> lines;
    if (bRemarks) lines = kCommentHeader;
    lines.insert(lines.end(), kDefinitions.begin(), kDefinitions.end());
    if (bRemarks) {
        for (const char* sz : {"", ";", "; User custom MML definitions", ";", ""})
            lines.push_back(sz);
    }
    lines.push_back("C1=V12");
    lines.push_back("C2=L16");
    if (bRemarks) {
        for (const char* sz : {"", ";", "; Channels MML content", ";", ""}) lines.push_back(sz);
    }
    for (const char* sz : {"CH1=T150O4L8CDEFGAB", "CH2=O3C2G2", "CH3=@0", ""}) lines.push_back(sz);
    // Guards the expectation itself against a slip. Without remarks there are 18 definitions, 2
    // custom lines and 4 closing entries, 24 in all; the two remark blocks add 5 each and
    // kCommentHeader the remaining 8, which makes 42.
    EXPECT_EQ(lines.size(), bRemarks ? 42u : 24u);
    return MsdText(lines);
}

// The custom file is in lower case on purpose: "psg1=l16" has to reach the MSD file as L16 on
// PSG1. The first run also fixes the default output name, the input name with ".msd" added, and
// the second shows that "-rc" takes out the remarks and nothing else.
TEST(Cli, WorkedExampleByteForByte) {
    ScratchDir dir;
    WriteBytes(dir / "song.3mle", kScore);
    WriteBytes(dir / "custom.txt", "psg1=l16\r\n");
    const CliResult run = RunQuillbeat(dir, {"-ac", "V12", "-acf", "custom.txt", "song.3mle"});
    EXPECT_EQ(run.nStatus, 0);
    EXPECT_EQ(run.strOut, kHeader);
    EXPECT_EQ(run.strErr, "");
    EXPECT_EQ(ReadBytes(dir / "song.3mle.msd"), WorkedExample(true));

    const CliResult bare = RunQuillbeat(
        dir, {"-rc", "-of", "bare.msd", "-ac", "V12", "-acf", "custom.txt", "song.3mle"});
    EXPECT_EQ(bare.nStatus, 0);
    EXPECT_EQ(ReadBytes(dir / "bare.msd"), WorkedExample(false));
}

TEST(Cli, HelpScreenAndArgumentErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string strError;
        int nStatus;
    };
    // Status 0 goes with a help screen that was asked for, or with no arguments at all. That is
    // why a lone "-h" exits with 0 although it also reports the missing input name. In the last
    // case "-of" takes "-ac" as its value, so the complaint is about the input name and not about
    // custom MML.
    const Case cases[] = {
        {{}, "", 0},
        {{"song.3mle", "-h"}, "", 0},
        {{"-h"}, "Invalid input file name parameter.", 0},
        {{"-v"}, "Invalid input file name parameter.", 2},
        {{"song.3mle", "-of"}, "Invalid output file name parameter.", 2},
        {{"-ac"}, "Invalid custom MML parameter.", 2},
        {{"song.3mle", "-acf"}, "Invalid custom MML file name parameter.", 2},
        {{"-of", "-ac"}, "Invalid input file name parameter.", 2},
    };
    // Each case gets a fresh directory with a valid score in it, so a run that converted despite
    // the error would show up as an extra entry.
    for (const Case& c : cases) {
        ScratchDir dir;
        WriteBytes(dir / "song.3mle", kScore);
        const CliResult run = RunQuillbeat(dir, c.args);
        const std::string strArgs = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(run.strOut, kHelp + c.strError) << strArgs;
        EXPECT_EQ(run.nStatus, c.nStatus) << strArgs;
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"song.3mle"}) << "nothing converted";
    }
}

TEST(Cli, OutputNamesAndOptionValues) {
    ScratchDir dir;
    WriteBytes(dir / "a.3mle", "[A]\nC\n");
    WriteBytes(dir / "b.3mle", "[B]\nD\n");
    // A real score under this name lets the run below succeed only if "-FT" is taken as an input
    // name.
    WriteBytes(dir / "-FT", "[X]\nE\n");
    // The last input name wins; an empty "-of" value means the default name.
    EXPECT_EQ(RunQuillbeat(dir, {"a.3mle", "-of", "", "b.3mle"}).nStatus, 0);
    // D stands only in b.3mle, so this line shows which of the two inputs was converted. The line
    // ends on both sides make sure that the whole line matches.
    EXPECT_NE(ReadBytes(dir / "b.3mle.msd").find("\r\nCH1=D\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "a.3mle.msd"));
    // A value option takes the next argument whatever it is: "-v" is custom MML.
    const CliResult run = RunQuillbeat(dir, {"-ac", "-v", "-of", "out.msd", "a.3mle"});
    EXPECT_EQ(run.strOut, kHeader) << "verbose stays off";
    EXPECT_NE(ReadBytes(dir / "out.msd").find("\r\nC1=-v\r\n"), std::string::npos);
    // Options are case-sensitive: "-FT" is an input name.
    EXPECT_EQ(RunQuillbeat(dir, {"-FT"}).nStatus, 0);
    EXPECT_TRUE(fs::exists(dir / "-FT.msd"));
}

TEST(Cli, VerboseEchoesTheScore) {
    ScratchDir dir;
    WriteBytes(dir / "song.3mle", "[lead]\r\nc d e // x\n");
    const CliResult run = RunQuillbeat(dir, {"-v", "song.3mle"});
    // The echo shows the score as it is read: in upper case, remarks included, with each CR LF
    // turned into a plain line feed. It ends with one line feed more than the score has.
    EXPECT_EQ(run.strOut, kHeader + "[LEAD]\nC D E // X\n\n");
    EXPECT_EQ(run.nStatus, 0);
}

TEST(Cli, CustomMMLFileThatCannotBeOpened) {
    ScratchDir dir;
    WriteBytes(dir / "song.3mle", kScore);
    fs::create_directory(dir / "folder");
    // The folder is a case of its own because POSIX lets a directory be opened for reading and
    // fails only when it is read. It must still be reported as an open error, like the file that
    // does not exist.
    for (const std::string strCustom : {"nofile.txt", "folder"}) {
        const CliResult run = RunQuillbeat(dir, {"-rc", "-acf", strCustom, "song.3mle"});
        EXPECT_EQ(run.strOut,
                  kHeader + "main() - Error to open custom MML input file [" + strCustom + "]");
        // The run fails by its status, yet the MSD file is complete. The comparison below holds it
        // against a run without "-acf".
        EXPECT_EQ(run.nStatus, 1);
        const CliResult plain = RunQuillbeat(dir, {"-rc", "-of", "plain.msd", "song.3mle"});
        EXPECT_EQ(ReadBytes(dir / "song.3mle.msd"), ReadBytes(dir / "plain.msd"))
            << "written exactly as without the option";
    }
}

TEST(Cli, CustomMMLFileThatCannotBeRead) {
    if (!PlatformFacts().bLinuxDevices) GTEST_SKIP() << "no /proc/self/mem to fail a read with";
    ScratchDir dir;
    WriteBytes(dir / "song.3mle", kScore);
    // Reading this file fails at once with an I/O error.
    const CliResult run = RunQuillbeat(dir, {"-rc", "-acf", "/proc/self/mem", "song.3mle"});
    // The file opens without trouble and only the read fails, so the message says "read" where the
    // test above expects "open". The conversion still goes on without the custom MML.
    EXPECT_EQ(run.strOut,
              kHeader + "main() - Error to read custom MML input file [/proc/self/mem]");
    EXPECT_EQ(run.nStatus, 1);
    const CliResult plain = RunQuillbeat(dir, {"-rc", "-of", "plain.msd", "song.3mle"});
    EXPECT_EQ(ReadBytes(dir / "song.3mle.msd"), ReadBytes(dir / "plain.msd"))
        << "written exactly as without the option";
}

TEST(Cli, WarningsGoToStandardError) {
    ScratchDir dir;
    WriteBytes(dir / "song.3mle", "[Lead]\nC4 D4 V20 E4\n");
    const CliResult plain = RunQuillbeat(dir, {"-of", "plain.msd", "song.3mle"});
    const CliResult warned = RunQuillbeat(dir, {"-w", "-of", "warned.msd", "song.3mle"});
    EXPECT_EQ(plain.strErr, "");
    EXPECT_EQ(warned.strErr,
              "song.3mle:2:7: warning: V20 is above 15 and is written as V15 [volume]\n"
              "    2 | C4 D4 V20 E4\n"
              "      |       ^\n"
              "quillbeat: 1 warning (volume 1)\n");
    // Apart from standard error, "-w" must change nothing: neither the output, nor the status, nor
    // a byte of the MSD file.
    EXPECT_EQ(warned.strOut, plain.strOut);
    EXPECT_EQ(warned.nStatus, plain.nStatus);
    EXPECT_EQ(ReadBytes(dir / "warned.msd"), ReadBytes(dir / "plain.msd"));
}

// Runs every TEST_P of this file twice, once with each executable that CliOutput::Program() can
// choose. ParamName ends the test names in Named or Unnamed, so a failure tells which of the two
// it was.
INSTANTIATE_TEST_SUITE_P(TempFiles, CliOutput, ::testing::Bool(), CliOutput::ParamName);

TEST_P(CliOutput, OpenErrors) {
    ScratchDir dir;
    WriteBytes(dir / "song.3mle", kScore);
    fs::create_directory(dir / "folder");

    const CliResult missing = Run(dir, {"missing.3mle"});
    EXPECT_EQ(missing.strOut, kHeader + "MML.Open() - Error to open MML input file [missing.3mle]");
    EXPECT_EQ(missing.nStatus, 1);

    // The output name is a usable one, so the check of the entries at the end also proves that a
    // failing input leaves no x.msd behind.
    const CliResult folder = Run(dir, {"-of", "x.msd", "folder"});
    EXPECT_EQ(folder.strOut, kHeader + "MML.Open() - Error to open MML input file [folder]");
    EXPECT_EQ(folder.nStatus, 1);

    const CliResult noDir = Run(dir, {"-of", "nodir/x.msd", "song.3mle"});
    EXPECT_EQ(noDir.strOut, kHeader + "MML.Open() - Error to open MSD output file [nodir/x.msd]");
    EXPECT_EQ(noDir.nStatus, 1);

    const CliResult outFolder = Run(dir, {"-of", "folder", "song.3mle"});
    EXPECT_EQ(outFolder.strOut, kHeader + "MML.Open() - Error to open MSD output file [folder]");
    EXPECT_EQ(outFolder.nStatus, 1);

    // Checked once after all four runs, since none of them may leave anything behind. The
    // parentheses round the vector keep the comma between its braces from splitting the macro's
    // arguments.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"folder", "song.3mle"}));
    // A temporary file for the output "folder" could also have been made inside that folder, where
    // the check above would not see it.
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

TEST_P(CliOutput, SyntaxErrorKeepsTheOldOutput) {
    ScratchDir dir;
    WriteBytes(dir / "song.3mle", "T120\n[A]\nC\n");
    WriteBytes(dir / "song.3mle.msd", "previous good file");
    const CliResult run = Run(dir, {"-v", "song.3mle"});
    // The echo stops at the line with the error: T120 stands before any section header, so it is
    // echoed and reported, and [A] and C never appear.
    EXPECT_EQ(run.strOut,
              kHeader +
                  "T120\nSyntax error. Undefined section\n"
                  "The input MML file has errors. Unable to generate output MML file\n");
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_EQ(ReadBytes(dir / "song.3mle.msd"), "previous good file");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"song.3mle", "song.3mle.msd"}))
        << "no temporary file is left behind";

    // The same error again, now with no old output to keep. The run must not create one either.
    fs::remove(dir / "song.3mle.msd");
    EXPECT_EQ(Run(dir, {"song.3mle"}).nStatus, 1);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"song.3mle"}) << "no empty output file";
}

TEST_P(CliOutput, WriteAndReadErrors) {
    if (!PlatformFacts().bLinuxDevices) {
        GTEST_SKIP() << "no /dev/full and /proc/self/mem on Windows; the Windows write error is "
                        "Win32FileSink.WriteErrorIsReportedAtClose";
    }
    ScratchDir dir;
    WriteBytes(dir / "song.3mle", kScore);
    const CliResult full = Run(dir, {"-of", "/dev/full", "song.3mle"});
    // /dev/full can be opened but takes no byte, so the failure is reported from MML.Close() and
    // not from MML.Open().
    EXPECT_EQ(full.strOut, kHeader + "MML.Close() - Error to write MSD output file [/dev/full]");
    EXPECT_EQ(full.nStatus, 1);

    // Reading this file fails at once with an I/O error.
    WriteBytes(dir / "out.msd", "previous good file");
    const CliResult unreadable = Run(dir, {"-of", "out.msd", "/proc/self/mem"});
    // The input opens and fails at its first read. The output named by "-of" must keep its old
    // bytes, and no temporary file may stay beside it.
    EXPECT_EQ(unreadable.strOut,
              kHeader + "MML.Compile() - Error to read MML input file [/proc/self/mem]");
    EXPECT_EQ(unreadable.nStatus, 1);
    EXPECT_EQ(ReadBytes(dir / "out.msd"), "previous good file");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"out.msd", "song.3mle"}));
}

TEST_P(CliOutput, OutputThatIsTheInputIsRefused) {
    ScratchDir dir;
    WriteBytes(dir / "song.3mle", kScore);
    fs::create_hard_link(dir / "song.3mle", dir / "link.3mle");
    // Different spellings of one file: relative, with "./", absolute, and through a hard link. The
    // hard link shares nothing with the input's name, so comparing paths as text would not find it
    // out.
    std::vector<std::string> names = {"song.3mle", "./song.3mle", (dir / "song.3mle").u8string(),
                                      "link.3mle"};
    std::vector<std::string> entries = {"link.3mle", "song.3mle"};
    if (PlatformFacts().bPosixFiles) {
        fs::create_symlink("song.3mle", dir / "sym.3mle");
        names.push_back("sym.3mle");
        entries.push_back("sym.3mle");
    }
    // Where the file system ignores case, these spellings open the input as well, one of them
    // through the hard link.
    if (PlatformFacts().bNamesIgnoreCase) {
        names.insert(names.end(), {"SONG.3MLE", ".\\Song.3mle", (dir / "LINK.3mle").u8string()});
    }
    for (const std::string& strOut : names) {
        const CliResult run = Run(dir, {"-of", strOut, "song.3mle"});
        EXPECT_EQ(run.strOut,
                  kHeader + "MML.Open() - MSD output file is the MML input file [" + strOut + "]");
        EXPECT_EQ(run.nStatus, 1);
        // Read again after each run, because a run that opened its output too early would have
        // emptied the score.
        EXPECT_EQ(ReadBytes(dir / "song.3mle"), kScore);
    }
    // The list was built in sorted order, with sym.3mle coming last, so it can be compared with
    // Entries() as it is.
    EXPECT_EQ(dir.Entries(), entries);
}

TEST(Cli, NamesInAnyScript) {
    // The name goes through as UTF-8: into the file system, the default
    // output name and the messages.
    ScratchDir dir;
    WriteBytes(dir / "曲.3mle", "[A]\nC\n");
    const CliResult run = RunQuillbeat(dir, {"-rc", "曲.3mle"});
    EXPECT_EQ(run.nStatus, 0) << run.strOut;
    // No custom MML is given, so a channel that nothing plays has an empty definition, without the
    // "C1," seen in the worked example.
    EXPECT_EQ(ReadBytes(dir / "曲.3mle.msd"),
              MsdText({"FM1=CH1", "FM2=",  "FM3=",  "FM4=",  "FM5=",  "FM6=",  "FMR=",
                       "FM7=",    "FM8=",  "FM9=",  "PSG1=", "PSG2=", "PSG3=", "SCC1=",
                       "SCC2=",   "SCC3=", "SCC4=", "SCC5=", "CH1=C", ""}));
    const CliResult missing = RunQuillbeat(dir, {"노래.3mle"});
    EXPECT_EQ(missing.strOut, kHeader + "MML.Open() - Error to open MML input file [노래.3mle]");
    const CliResult same = RunQuillbeat(dir, {"-of", "曲.3mle", "曲.3mle"});
    EXPECT_EQ(same.strOut,
              kHeader + "MML.Open() - MSD output file is the MML input file [曲.3mle]");
    WriteBytes(dir / "custom 曲.txt", "FM1=V15\n");
    ASSERT_EQ(RunQuillbeat(dir, {"-acf", "custom 曲.txt", "-of", "出力 曲.msd", "曲.3mle"}).nStatus,
              0);
    // Shows that the custom file was found and read under its name, and that the output arrived
    // under the name given.
    EXPECT_NE(ReadBytes(dir / "出力 曲.msd").find("\r\nC1=V15\r\n"), std::string::npos);
    // The order is that of the UTF-8 bytes: ASCII first, then 出 (E5 87 BA) before 曲 (E6 9B B2).
    // The two failed runs have added nothing.
    EXPECT_EQ(dir.Entries(),
              (std::vector<std::string>{"custom 曲.txt", "出力 曲.msd", "曲.3mle", "曲.3mle.msd"}));
}

TEST_P(CliOutput, ReplacedOutputKeepsItsLinkAndPermissions) {
    if (!PlatformFacts().bPosixFiles) {
        GTEST_SKIP() << "POSIX permission bits and symbolic links; the Windows side keeps the "
                        "replaced file's attributes (Win32FileSink.ReplacedFileKeepsItsAttributes)";
    }
    ScratchDir dir;
    WriteBytes(dir / "song.3mle", "[A]\nC\n");
    fs::create_directory(dir / "real");
    WriteBytes(dir / "real" / "target.msd", "old");
    // A mode that a new file would not get under the common umask 022, which gives 0644. A
    // replacement that does not carry over the old permissions is therefore noticed.
    fs::permissions(dir / "real" / "target.msd", fs::perms(0640));
    fs::create_symlink("real/target.msd", dir / "out.msd");
    ASSERT_EQ(Run(dir, {"-of", "out.msd", "song.3mle"}).nStatus, 0);
    // The link has to survive with its target rewritten. Renaming a new file over out.msd itself
    // would put a plain file in the link's place and leave target.msd with its old content.
    EXPECT_TRUE(fs::is_symlink(dir / "out.msd"));
    EXPECT_NE(ReadBytes(dir / "real" / "target.msd").find("CH1=C"), std::string::npos);
    EXPECT_EQ(fs::status(dir / "real" / "target.msd").permissions(), fs::perms(0640));
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"out.msd", "real", "song.3mle"}));

    // A new file gets the permissions of any new file: 0666 less the umask.
    const mode_t nMask = ::umask(0);
    ::umask(nMask);
    ASSERT_EQ(Run(dir, {"-of", "new.msd", "song.3mle"}).nStatus, 0);
    // With a umask of 022 this expects 0644. A temporary file made with tighter permissions must
    // therefore get the usual ones before it becomes the output.
    EXPECT_EQ(static_cast<mode_t>(fs::status(dir / "new.msd").permissions()), 0666 & ~nMask);

    // A dangling link gets the file it points to, a new file like any other.
    fs::create_symlink("real/fresh.msd", dir / "dangling.msd");
    ASSERT_EQ(Run(dir, {"-of", "dangling.msd", "song.3mle"}).nStatus, 0);
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.msd"));
    EXPECT_NE(ReadBytes(dir / "real" / "fresh.msd").find("CH1=C"), std::string::npos);
    EXPECT_EQ(static_cast<mode_t>(fs::status(dir / "real" / "fresh.msd").permissions()),
              0666 & ~nMask);
    // A link's output is written in the folder of its target, so leftover temporary files have to
    // be looked for here as well.
    EXPECT_EQ(EntriesOf(dir / "real"), (std::vector<std::string>{"fresh.msd", "target.msd"}));
}

TEST_P(CliOutput, UnwritableOutputIsReportedAtOpen) {
    ScratchDir dir;
    WriteBytes(dir / "song.3mle", "[A]\nC\n");
    // A read-only file, and (with POSIX permission bits) a writable file in a
    // folder where nothing can be made.
    WriteBytes(dir / "locked.msd", "old");
    std::vector<std::string> launcher;
    std::string strWhy;
    // The helper may fill launcher, and every run below has to go through it, as the file counts
    // as unwritable only for a program started that way.
    if (!MakeUnwritableForQuillbeat(dir / "locked.msd", launcher, strWhy)) GTEST_SKIP() << strWhy;
    std::vector<std::string> outputs = {"locked.msd"};
    std::vector<std::string> entries = {"locked.msd", "song.3mle"};
    if (PlatformFacts().bPosixFiles) {
        // The launcher may run the program with fewer rights than the test has. Opening the
        // directory to everyone and the score to every reader leaves the output itself as the only
        // obstacle.
        fs::permissions(dir.path, fs::perms(0777));
        fs::permissions(dir / "song.3mle", fs::perms(0644));
        fs::create_directory(dir / "shut");
        WriteBytes(dir / "shut" / "open.msd", "old");
        fs::permissions(dir / "shut" / "open.msd", fs::perms(0666));
        // Comes last, because once the folder is 0555 no file can be made in it. open.msd stays
        // writable for everyone, so the refusal comes from the folder and not from the file.
        fs::permissions(dir / "shut", fs::perms(0555));
        outputs.push_back("shut/open.msd");
        entries.push_back("shut");
    }
    for (const std::string& strOut : outputs) {
        const CliResult run = Run(dir, {"-of", strOut, "song.3mle"}, launcher);
        EXPECT_EQ(run.strOut,
                  kHeader + "MML.Open() - Error to open MSD output file [" + strOut + "]");
        EXPECT_EQ(run.nStatus, 1);
        EXPECT_EQ(ReadBytes(dir / strOut), "old");
    }
    if (PlatformFacts().bPosixFiles) {
        // Gives the folder its write permission back so that ScratchDir can delete it. Its
        // destructor adds permissions to the scratch directory itself and to regular files in it,
        // but not to folders.
        fs::permissions(dir / "shut", fs::perms(0755));
        EXPECT_EQ(EntriesOf(dir / "shut"), std::vector<std::string>{"open.msd"});
    }
    // shut was added after song.3mle but sorts before it, and Entries() returns sorted names.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(dir.Entries(), entries);
}

// A score long enough that its echo (about 54 KB) and its diagnostics (three
// on every line) are written while the MSD file is still being written.
std::string NoisyScore() {
    std::string strScore = "[Lead]\n";
    // Each line has 27 bytes, so 2000 of them make 54000. V20, V30 and V40 are all above 15, which
    // gives three volume warnings a line and 6000 in all.
    for (int nLine = 0; nLine < 2000; ++nLine) strScore += "C4 D4 V20 E4 V30 F4 V40 G4\n";
    return strScore;
}

// The one line by which the program reports a lost stream on the other one. On Linux a full
// standard output gives "quillbeat: write error on standard output: No space left on device".
std::string LostLine(const char* szStream, StdStream stream) {
    return std::string("quillbeat: write error on ") + szStream + ": " + WriteFailureText(stream) +
           "\n";
}

// Runs each command twice, first with both streams captured and then with the streams of the case.
// The second run may differ only in its status and in the one line about the lost stream.
TEST_P(CliOutput, MessagesThatCannotBeWrittenFailTheRun) {
    using S = StdStream;
    struct Case {
        const char* szWhat;
        std::vector<std::string> args;
        stStdStreams streams;
        int nStatus;
        bool bOutLost;
        bool bErrLost;
    };
    const std::vector<std::string> kConvert = {"-of", "out.msd", "song.3mle"};
    // After the arguments and the streams come the expected status and whether standard output and
    // standard error lose something. When both are lost there is nowhere left to report it, so
    // only the status and the MSD file can be checked.
    const Case cases[] = {
        {"stdout full", {"-v"}, {S::FULL, S::CAPTURED}, 1, true, false},
        {"stdout closed", {"-v"}, {S::CLOSED, S::CAPTURED}, 1, true, false},
        {"stdout open for reading only", {"-v"}, {S::READ_ONLY, S::CAPTURED}, 1, true, false},
        {"stdout a pipe without reader", {"-v"}, {S::NO_READER, S::CAPTURED}, 1, true, false},
        {"stderr full with -w", {"-w"}, {S::CAPTURED, S::FULL}, 1, false, true},
        {"stderr closed with -w", {"-w"}, {S::CAPTURED, S::CLOSED}, 1, false, true},
        {"both full", {"-v", "-w"}, {S::FULL, S::FULL}, 1, true, true},
        {"both closed", {"-v", "-w"}, {S::CLOSED, S::CLOSED}, 1, true, true},
        // Without -w nothing goes to standard error, so nothing is lost there.
        {"stderr closed without -w", {"-v"}, {S::CAPTURED, S::CLOSED}, 0, false, false},
        {"help screen, stdout full", {"-h"}, {S::FULL, S::CAPTURED}, 1, true, false},
        // Wrong arguments keep their own status.
        {"wrong arguments, stdout full", {"-of"}, {S::FULL, S::CAPTURED}, 2, true, false},
    };
    for (const Case& c : cases) {
        const bool bFull = c.streams.out == S::FULL || c.streams.err == S::FULL;
        // Only the cases with a full stream need /dev/full; the closed, read-only and pipe cases
        // run on every platform.
        if (bFull && !PlatformFacts().bLinuxDevices) continue;
        ScratchDir dir;
        WriteBytes(dir / "song.3mle", NoisyScore());
        std::vector<std::string> args = c.args;
        // "-h" and the lone "-of" are complete commands. Adding the conversion arguments to "-of"
        // would give it a value and so remove the very error the case is about.
        if (c.args[0] != "-h" && c.args[0] != "-of") {
            args.insert(args.end(), kConvert.begin(), kConvert.end());
        }
        // What the run writes when every stream takes what it is given.
        const CliResult normal = Run(dir, args);
        const bool bConverted = fs::exists(dir / "out.msd");
        // Moved out of the way, so that an out.msd found after the second run can only come from
        // that run. The copy serves as the expected content.
        if (bConverted) fs::rename(dir / "out.msd", dir / "normal.msd");

        // Calls RunQuillbeatOn directly because the fixture's Run takes no streams. Program() is
        // passed on so that the chosen executable is still the one tested.
        const CliResult run = RunQuillbeatOn(dir, args, c.streams, Program());
        EXPECT_EQ(run.nStatus, c.nStatus) << c.szWhat;
        if (c.streams.out == S::CAPTURED) {
            // A captured stream must hold all that it held in the normal run, with the report
            // about the other stream after it. When the other stream lost nothing, the two must be
            // equal.
            EXPECT_EQ(run.strOut,
                      normal.strOut + (c.bErrLost ? LostLine("standard error", c.streams.err) : ""))
                << c.szWhat;
        }
        if (c.streams.err == S::CAPTURED) {
            EXPECT_EQ(
                run.strErr,
                normal.strErr + (c.bOutLost ? LostLine("standard output", c.streams.out) : ""))
                << c.szWhat;
        }
        // False for the help screen and the wrong arguments, where neither run may write an MSD
        // file.
        EXPECT_EQ(fs::exists(dir / "out.msd"), bConverted) << c.szWhat;
        if (bConverted) {
            EXPECT_EQ(ReadBytes(dir / "out.msd"), ReadBytes(dir / "normal.msd"))
                << c.szWhat << ": the MSD file is written as it is when nothing is lost";
        }
    }
}

}  // namespace
