// The server's edges: markdown that quotes a score, a change applied all or
// not at all, the reader's resync after a length too long, checks made only
// where a custom MML file is read, bounded reads, and no MSD file written out
// of the score's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "lsp/boundedsource.h"
#include "lsp/markdown.h"
#include "lsp/readablefile.h"
#include "lsp/tests/lsp_client.h"
#include "lsp/transport.h"
#include "lsp/uri.h"
#include "service/scorecheck.h"
#include "util/platform/folderoutput.h"

namespace {

namespace fs = std::filesystem;

// No file is needed here, since Open carries the text. The folder still matters: a relative custom
// MML file name is resolved against /music.
const std::string kScoreUri = "file:///music/song.3mle";

// Binary mode keeps the size on the disk equal to the string's length, which the bound tests count
// on. The stream closes on return, so a server run started afterwards sees the whole text. The
// parent folder must exist already.
void WriteFile(const fs::path& path, const std::string& strText) {
    std::ofstream out(path, std::ios::binary);
    out << strText;
}

// A folder of its own for a test, removed when it ends.
class ScratchFolder {
  public:
    explicit ScratchFolder(const std::string& strName)
        : path(fs::temp_directory_path() /
               ("quillbeat-lsp-" + strName + "-" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()))) {
        // Clears what an earlier run of the same name may have left; otherwise create_symlink
        // would throw on a name that is taken.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchFolder() {
        // The overload with an error code does not throw for a file system error, which matters in
        // a destructor; a folder that cannot be removed is left behind.
        std::error_code error;
        fs::remove_all(path, error);
    }
    // A copy would remove the same folder when it ends, while the first object still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    fs::path path;
};

std::string Hover(int nId, const std::string& strUri, int nLine) {
    return Frame(Request(
        nId, "textDocument/hover",
        {{"textDocument", {{"uri", strUri}}}, {"position", {{"line", nLine}, {"character", 0}}}}));
}

// "LINE:CHARACTER code" of each published diagnostic.
std::vector<std::string> Starts(const json& published) {
    // The order of publication is kept, so comparing the result with a list checks the number and
    // the order of the diagnostics as well as their places.
    std::vector<std::string> starts;
    for (const json& diagnostic : published["diagnostics"]) {
        const json& start = diagnostic["range"]["start"];
        starts.push_back(std::to_string(start["line"].get<int>()) + ":" +
                         std::to_string(start["character"].get<int>()) + " " +
                         diagnostic["code"].get<std::string>());
    }
    return starts;
}

// Runs each text through both ways of quoting: EscapeMarkdown puts a backslash before markup
// characters, MarkdownCode leaves the characters alone and picks a fence that they cannot close.
TEST(LspMarkdown, EscapesMarkupAndHtml) {
    struct EscapeCase {
        std::string strText;
        std::string strEscaped;
        std::string strCode;
    };
    // The fence is one backtick longer than the longest run inside: a run of 1 gives two, the run
    // of 2 in the fifth case gives three. That case also begins and ends with a backtick, so a
    // blank parts the text from the fence on either side. Line breaks become blanks in both forms,
    // as a quoted name has to stay on one line.
    const std::vector<EscapeCase> cases = {
        {"Melody", "Melody", "`Melody`"},
        {"<img src=x onerror=alert(1)>", "\\<img src\\=x onerror\\=alert\\(1\\)\\>",
         "`<img src=x onerror=alert(1)>`"},
        {"[click](command:x)", "\\[click\\]\\(command\\:x\\)", "`[click](command:x)`"},
        {"**a** _b_ `c` # d &amp; \\", "\\*\\*a\\*\\* \\_b\\_ \\`c\\` \\# d \\&amp\\; \\\\",
         "``**a** _b_ `c` # d &amp; \\``"},
        {"`x``", "\\`x\\`\\`", "``` `x`` ```"},
        {"a\nb\rc", "a b c", "`a b c`"},
        {"", "", "``"},
    };
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(EscapeMarkdown(c.strText), c.strEscaped) << c.strText;
        EXPECT_EQ(MarkdownCode(c.strText), c.strCode) << c.strText;
    }
}

TEST(LspMarkdown, AHoverQuotesTheSectionNameAsWritten) {
    // The name ends at the first closing bracket, so the text from "(command:" on is in neither
    // answer. The outer brackets of the expected markdown come without a backslash because the
    // server adds them; the one before "click" belongs to the name and is escaped.
    const std::string strScore =
        "[<img src=x onerror=alert(1)> [click](command:quillbeat.convert)]\nc\n";
    // The client's capabilities decide the form of the answer: this run names markdown, the second
    // run names nothing and gets plain text.
    const json markdown = {{"textDocument", {{"hover", {{"contentFormat", {"markdown"}}}}}}};
    const ServerRun run = RunOn(Initialize({}, markdown) + Open(kScoreUri, strScore) +
                                Hover(2, kScoreUri, 1) + ShutdownAndExit());
    EXPECT_EQ(run.Answer(2)["result"]["contents"]["value"],
              "**[\\<img src\\=x onerror\\=alert\\(1\\)\\> \\[click]**: channel section "
              "with content key `CH1`, played by FM1.\n\nAt bar 1, beat 1.");
    // Plain text is shown as it is: nothing to escape.
    const ServerRun plain = RunOn(Initialize() + Open(kScoreUri, strScore) +
                                  Hover(2, kScoreUri, 1) + ShutdownAndExit());
    EXPECT_EQ(plain.Answer(2)["result"]["contents"]["value"],
              "[<img src=x onerror=alert(1)> [click]: channel section with content key CH1, "
              "played by FM1.\n\nAt bar 1, beat 1.");
}

// A didChange of several changes, the ranges given as (line, character,
// end line, end character) or a whole text when the line is -1.
std::string Changes(int nVersion,
                    const std::vector<std::tuple<int, int, int, int, std::string>>& edits) {
    // The changes keep the order of `edits`, which matters because the protocol applies each one
    // to the text the one before it left.
    json changes = json::array();
    for (const auto& [nLine, nCharacter, nEndLine, nEndCharacter, strText] : edits) {
        json change = {{"text", strText}};
        // A change without a range replaces the whole text, so the member is left out and not sent
        // as null.
        if (nLine >= 0)
            change["range"] = {{"start", {{"line", nLine}, {"character", nCharacter}}},
                               {"end", {{"line", nEndLine}, {"character", nEndCharacter}}}};
        changes.push_back(change);
    }
    return Frame(Notification("textDocument/didChange",
                              {{"textDocument", {{"uri", kScoreUri}, {"version", nVersion}}},
                               {"contentChanges", changes}}));
}

TEST(LspChanges, AChangeIsAppliedAllOrNotAtAll) {
    // Five changes, the fourth ending before it starts; a whole text, then a
    // bad range. Neither is applied: the next change at version 3 is made
    // to the text of version 1, and no diagnostics of version 2 come.
    struct ChangeCase {
        const char* szWhat;
        std::string strBad;
    };
    // In both cases valid changes come before the bad one, so a server that edited the document in
    // place would leave traces: "v20 v20 v20 c d" after three inserts, or the replaced text in the
    // second case. The bad ranges run from character 3 back to 1 and from 4 back to 0.
    const std::vector<ChangeCase> cases = {
        {"five ranges, the fourth backwards", Changes(2, {{1, 0, 1, 0, "v20 "},
                                                          {1, 0, 1, 0, "v20 "},
                                                          {1, 0, 1, 0, "v20 "},
                                                          {1, 3, 1, 1, "x"},
                                                          {1, 0, 1, 0, "v20 "}})},
        {"a whole text, then a range backwards",
         Changes(2, {{-1, 0, 0, 0, "[A]\nv20 v20 v20\n"}, {1, 4, 1, 0, ""}})},
    };
    for (const ChangeCase& c : cases) {
        // The bad change and the good one are sent together, so the good one must meet the text as
        // the refusal left it, with no pause between them.
        const ServerRun run = RunInTurns({{Initialize() + Open(kScoreUri, "[A]\nc d\n", 1)},
                                          {c.strBad + Changes(3, {{1, 2, 1, 2, "v20 "}}) +
                                               Hover(2, kScoreUri, 1) + ShutdownAndExit(),
                                           1}});
        const std::vector<json> published = run.Published(kScoreUri);
        ASSERT_FALSE(published.empty()) << c.szWhat;
        for (const json& one : published) EXPECT_NE(one["version"], 2) << c.szWhat;
        // Version 3 inserts "v20 " at character 2 of "c d", giving "c v20 d", so the one
        // diagnostic stands at 1:2. Had any part of version 2 been kept, the list would differ in
        // its places or its length.
        EXPECT_EQ(published.back()["version"], 3) << c.szWhat;
        EXPECT_EQ(Starts(published.back()), std::vector<std::string>{"1:2 volume"}) << c.szWhat;
        // The user is told, with what was kept.
        std::vector<std::string> shown;
        for (const json& message : run.messages) {
            // Answers to requests have no `method`, hence the default. Type 1 is the protocol's
            // error level.
            if (message.value("method", "") == "window/showMessage") {
                EXPECT_EQ(message["params"]["type"], 1);
                shown.push_back(message["params"]["message"]);
            }
        }
        // One refused notification gives one message, however many changes it holds; the good
        // change after it adds none.
        ASSERT_EQ(shown.size(), 1u) << c.szWhat;
        EXPECT_NE(shown[0].find("is not applied"), std::string::npos) << shown[0];
        EXPECT_NE(shown[0].find("ends before it starts"), std::string::npos) << shown[0];
        EXPECT_NE(shown[0].find("kept at version 1"), std::string::npos) << shown[0];
        EXPECT_NE(run.strLog.find("is not applied"), std::string::npos) << c.szWhat;
    }
}

TEST(LspTransport, ALengthTooLongLosesOnlyTheFrameItOverran) {
    // Frame 100 says 20 to 40 bytes more than it has; 101 to 104 follow at
    // once. 100 takes the start of 101's header, and the rest of 101 runs
    // into the header line of 102: 100 and 101 are lost, 102 is not. With
    // bodies of 10,000 bytes the line that holds 102's Content-Length is
    // longer than a header line may be.
    auto symbols = [](int nId, std::size_t nPad) {
        json request =
            Request(nId, "textDocument/documentSymbol", {{"textDocument", {{"uri", kScoreUri}}}});
        // The extra member only makes the body longer; the request still asks for the same
        // outline.
        if (nPad > 0) request["params"]["pad"] = std::string(nPad, 'x');
        return request.dump();
    };
    for (const std::size_t nPad : {std::size_t{0}, std::size_t{10000}}) {
        // Each of these overruns is longer than the 16 bytes of "Content-Length: ", so the name of
        // 101's length header is swallowed and that frame cannot be found again. The different
        // values cut the rest of it at different places.
        for (const std::size_t nOver : {20, 27, 33, 40}) {
            const std::string strBody = symbols(100, nPad);
            std::string strInput = Initialize() + Open(kScoreUri, "[A]\nc\n") +
                                   "Content-Length: " + std::to_string(strBody.size() + nOver) +
                                   "\r\n\r\n" + strBody;
            // The frames follow without a gap, so the bytes that 100 claims too many are taken
            // from 101.
            for (int nId = 101; nId <= 104; ++nId) strInput += Frame(symbols(nId, nPad));
            const ServerRun run = RunOn(strInput + ShutdownAndExit());
            const std::string strWhat =
                std::to_string(nOver) + " too many, padding " + std::to_string(nPad);
            // Shutdown and exit come after the damage in the same input, so a status of 0 also
            // shows that the reader found its way back to them.
            EXPECT_EQ(run.nStatus, 0) << strWhat;
            // Null stands for no answer under that id: the lost requests are not answered with an
            // error that names them.
            EXPECT_TRUE(run.Answer(100).is_null()) << strWhat;
            EXPECT_TRUE(run.Answer(101).is_null()) << strWhat;
            for (int nId = 102; nId <= 104; ++nId)
                EXPECT_TRUE(run.Answer(nId)["result"].is_array()) << strWhat << ": " << nId;
        }
    }
}

TEST(LspTransport, AContentLengthInsideALineStartsTheNextFrame) {
    // The reader alone: what comes before the Content-Length is a bad frame.
    const std::string strInput = "{\"cut\":Content-Length: 2\r\n\r\n{}" + std::string(5000, 'y') +
                                 "Content-Length: 3\r\n\r\n[1]";
    // Tests MessageReader without a server, on input that holds two whole frames, each with other
    // bytes directly before its header on the same line.
    std::istringstream in(strInput);
    MessageReader reader(in);
    std::string strBody;
    std::string strProblem;
    // Each stretch of stray bytes gives one BAD_FRAME, the 5000 bytes of 'y' as well as the short
    // start, and the call after it returns the frame that follows. A second BAD_FRAME for one
    // stretch would shift the statuses below and fail the test.
    const std::vector<std::pair<MessageReader::Status, std::string>> expected = {
        {MessageReader::Status::BAD_FRAME, ""}, {MessageReader::Status::MESSAGE, "{}"},
        {MessageReader::Status::BAD_FRAME, ""}, {MessageReader::Status::MESSAGE, "[1]"},
        {MessageReader::Status::END, ""},
    };
    for (const auto& [status, strWanted] : expected) {
        // Cleared so that a body left by the call before cannot pass for the one expected now.
        strBody.clear();
        // Ends the test at the first wrong status, because each call goes on from where the last
        // one left the stream.
        ASSERT_EQ(reader.Next(strBody, strProblem), status) << strWanted;
        if (status == MessageReader::Status::MESSAGE) {
            EXPECT_EQ(strBody, strWanted);
        }
    }
}

// How often each score was published.
std::map<std::string, int> PublishCounts(const ServerRun& run,
                                         const std::vector<std::string>& uris) {
    // Each URI asked for gets an entry, so a score that was never published counts as 0 and shows
    // up in the comparison.
    std::map<std::string, int> counts;
    for (const std::string& strUri : uris)
        counts[strUri] = static_cast<int>(run.Published(strUri).size());
    return counts;
}

// Counts publications to see which scores were checked again after another document opens, a file
// changes on the disk, or the settings arrive once more.
TEST(LspRechecks, OnlyTheScoresThatReadACustomFileAreCheckedAgain) {
    const std::string strOne = "file:///one/song.3mle";
    const std::string strTwo = "file:///two/song.3mle";
    const std::string strThree = "file:///three/song.3mle";
    auto openOther = [](const std::string& strUri) {
        // The language "plaintext" keeps this from being a score, so it is not checked itself; its
        // text counts only where a score reads it as its custom MML file.
        return Open(strUri, "FM1=V1\n", 1, "plaintext");
    };
    auto watched = [](const std::vector<std::string>& uris) {
        json changes = json::array();
        // Type 2 is the protocol's "changed", as against created or deleted.
        for (const std::string& strUri : uris) changes.push_back({{"uri", strUri}, {"type", 2}});
        return Frame(Notification("workspace/didChangeWatchedFiles", {{"changes", changes}}));
    };
    // One relative name stands for three files, because it is resolved in each score's own folder:
    // /one, /two and /three each have their own my.custom.
    const json options = {{"customMMLFile", "my.custom"}};
    // Each check of a score publishes its custom MML file's diagnostics too.
    const ServerRun run = RunInTurns({
        {Initialize(options) + Open(strOne, "[A]\nc\n") + Open(strTwo, "[A]\nc\n") +
         Open(strThree, "[A]\nc\n")},
        // Read by the first score only; a file no score reads.
        {openOther("file:///one/my.custom") + openOther("file:///one/notes.txt"), 6},
        // Changed on the disk: the second's; the first's is open, its text
        // is what the first reads.
        {watched({"file:///two/my.custom", "file:///one/my.custom", "file:///x/my.custom"}), 8},
        // The same settings again.
        {Configure(options) +
             Frame(
                 Notification("textDocument/didChange",
                              {{"textDocument", {{"uri", "file:///one/my.custom"}, {"version", 2}}},
                               {"contentChanges", json::array({{{"text", "FM1=V2\n"}}})}})),
         10},
        {ShutdownAndExit(), 12},
    });
    EXPECT_EQ(run.nStatus, 0);
    // The first score is checked when it opens, when its custom file opens and when that file's
    // text changes: 3. The second is checked on opening and after the change on the disk: 2. The
    // third is checked on opening: 1. That makes 6 checks of two publications each, the 12 in the
    // last turn; the repeated settings add none.
    EXPECT_EQ(PublishCounts(run, {strOne, strTwo, strThree}),
              (std::map<std::string, int>{{strOne, 3}, {strTwo, 2}, {strThree, 1}}));
    // Other settings check every score again.
    const ServerRun changed = RunInTurns({
        {Initialize(options) + Open(strOne, "[A]\nc\n") + Open(strTwo, "[A]\nc\n")},
        {Configure({{"customMMLFile", "my.custom"}, {"findTempo", true}}) + ShutdownAndExit(), 4},
    });
    // Two scores with two publications each give the 4 of the second turn. The settings sent then
    // differ only in `findTempo`, yet both scores are checked again.
    EXPECT_EQ(PublishCounts(changed, {strOne, strTwo}),
              (std::map<std::string, int>{{strOne, 2}, {strTwo, 2}}));
    // No custom MML file: documents that are no scores check nothing.
    std::string strOthers;
    // With no custom MML file in the settings, a check publishes for the score alone, so two
    // scores give the 2 below and these twenty documents must leave it at that.
    for (int n = 0; n < 20; ++n)
        strOthers += openOther("file:///one/notes" + std::to_string(n) + ".txt");
    const ServerRun none = RunInTurns({
        {Initialize() + Open(strOne, "[A]\nc\n") + Open(strTwo, "[A]\nc\n")},
        {strOthers + ShutdownAndExit(), 2},
    });
    EXPECT_EQ(PublishCounts(none, {strOne, strTwo}),
              (std::map<std::string, int>{{strOne, 1}, {strTwo, 1}}));
}

TEST(LspFiles, AMissingCustomFileIsNotRead) {
    const ServerRun run = RunOn(Initialize({{"customMMLFile", "missing.custom"}}) +
                                Open(kScoreUri, "[A]\nc\n") + ShutdownAndExit());
    const std::vector<json> published = run.Published(kScoreUri);
    // The missing file does not stop the check: the score is still published once, with the
    // problem as its one diagnostic.
    ASSERT_EQ(published.size(), 1u);
    const json& diagnostics = published[0]["diagnostics"];
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0]["message"],
              "the custom MML file /music/missing.custom is not read: it does not exist");
    EXPECT_EQ(diagnostics[0]["code"], "custom");
    // Severity 2 is a warning in the protocol. The same kind of problem is an error when a
    // conversion is asked for, as the pagemap test shows.
    EXPECT_EQ(diagnostics[0]["severity"], 2);
}

TEST(LspFiles, ReadsStopAtTheirBound) {
    struct BoundCase {
        std::size_t nBytes;
        std::uintmax_t nMost;
        bool bPassed;
    };
    // The bound itself is still allowed: 100 bytes of 100 pass nothing, 101 do. The pair 0 and 0
    // is the same rule at its smallest, and 100000 is far past the bound.
    const std::vector<BoundCase> cases = {
        {0, 0, false},     {1, 0, true},     {99, 100, false},
        {100, 100, false}, {101, 100, true}, {100000, 100, true},
    };
    for (const BoundCase& c : cases) {
        const std::string strText(c.nBytes, 'c');
        bool bPassed = false;
        // The source reports through the pointer to `bPassed`, so the flag is declared first and
        // outlives it.
        BoundedSource source(std::make_unique<MemorySource>(strText), c.nMost, &bPassed);
        std::string strRead;
        char buffer[64];
        long nRead = 0;
        // The loop ends on 0 at the end of the data and on -1 once the bound is passed; `nRead`
        // lives outside it so that the two can be told apart below. The 64-byte buffer is smaller
        // than the bound of 100, so the count has to carry over from one read to the next.
        while ((nRead = source.Read(buffer, sizeof buffer)) > 0)
            strRead.append(buffer, static_cast<std::size_t>(nRead));
        EXPECT_EQ(bPassed, c.bPassed) << c.nBytes << " of " << c.nMost;
        EXPECT_EQ(nRead, c.bPassed ? -1 : 0) << c.nBytes << " of " << c.nMost;
        // Holds for the refused texts too: whatever was handed out before the -1 stays within the
        // bound.
        EXPECT_LE(strRead.size(), c.nMost);
        if (!c.bPassed) {
            EXPECT_EQ(strRead, strText);
        }
    }
    ScratchFolder folder("bounds");
    WriteFile(folder.path / "small.custom", std::string(1000, 'c'));
    // An empty reason stands for a read that succeeds. The same 1000 bytes are taken at a bound of
    // 1000 and refused at 999, and the refusal names the size the file gives.
    const std::vector<std::pair<std::uintmax_t, std::string>> reads = {
        {1000, ""}, {999, "has 1000 bytes, more than the 999 taken"}};
    for (const auto& [nMost, strReason] : reads) {
        std::string strGot;
        const std::optional<std::string> text =
            ReadBoundedFile((folder.path / "small.custom").string(), nMost, strGot);
        EXPECT_EQ(text.has_value(), strReason.empty()) << nMost;
        EXPECT_EQ(strGot, strReason) << nMost;
    }
}

}  // namespace

#ifndef _WIN32
#include <sys/stat.h>

namespace {

// Opens through links, and gives an empty string for a file that is missing, so a victim that was
// deleted also fails the comparison with "precious".
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Names the score by its URI only; the document need not be open, and then the server reads it
// from the disk.
std::string Convert(int nId, const std::string& strUri) {
    return Frame(Request(nId, "workspace/executeCommand",
                         {{"command", "quillbeat.convert"}, {"arguments", {strUri}}}));
}

// /proc/self/pagemap: a regular file that says 0 bytes, and holds eight for
// every page the server could map.
TEST(LspFiles, AFileThatSaysNoSizeIsReadNoFurtherThanTheBound) {
    if (!fs::exists("/proc/self/pagemap")) GTEST_SKIP() << "no /proc/self/pagemap here";
    ScratchFolder folder("pagemap");
    // The links give the file names of the kind the server expects; what lies behind them is a
    // regular file, so the refusal has to come from counting the bytes read.
    fs::create_symlink("/proc/self/pagemap", folder.path / "pm.custom");
    fs::create_symlink("/proc/self/pagemap", folder.path / "pm.3mle");
    const std::string strScoreUri = FileUriOfPath((folder.path / "song.3mle").generic_string());
    WriteFile(folder.path / "song.3mle", "[A]\nc\n");
    const std::string strPagemapUri = FileUriOfPath((folder.path / "pm.3mle").generic_string());
    const ServerRun run =
        RunInTurns({{Initialize({{"customMMLFile", "pm.custom"}}) + Open(strScoreUri, "[A]\nc\n")},
                    {Convert(2, strScoreUri) + ShutdownAndExit(), 1}});
    // The bound is 16 MiB, 16 * 1024 * 1024 = 16777216. The message says "more than" and gives no
    // size, unlike the one for small.custom, because the size the file states is 0.
    const std::string strReason = "the custom MML file " + (folder.path / "pm.custom").string() +
                                  " is not read: it has more than the 16777216 bytes taken";
    ASSERT_FALSE(run.Published(strScoreUri).empty());
    EXPECT_EQ(run.Published(strScoreUri)[0]["diagnostics"].at(0)["message"], strReason);
    // The check and the conversion give the same reason, one as a diagnostic and the other as an
    // error. The conversion goes no further, so no MSD file appears.
    EXPECT_EQ(run.Answer(2)["error"]["message"], strReason);
    EXPECT_FALSE(fs::exists(folder.path / "song.3mle.msd"));
    // The score itself, converted: the read stops at 256 MiB.
    const ServerRun score = RunOn(Initialize() + Convert(3, strPagemapUri) + ShutdownAndExit());
    EXPECT_EQ(score.nStatus, 0);
    EXPECT_EQ(score.Answer(3)["error"]["message"],
              "the score " + (folder.path / "pm.3mle").string() +
                  " is not read: it has more than the 268435456 bytes taken");
    EXPECT_FALSE(fs::exists(folder.path / "pm.3mle.msd"));
}

// A repository may carry "song.3mle.msd" as a link that leads anywhere.
TEST(LspConvert, NoWriteLeadsOutOfTheScoresFolder) {
    ScratchFolder scratch("folder");
    const fs::path outside = scratch.path / "outside";
    const fs::path repo = scratch.path / "repo";
    const fs::path score = repo / "song.3mle";
    const std::string strScoreUri = FileUriOfPath(score.generic_string());
    const fs::path msd = repo / "song.3mle.msd";
    // The same score converted in this process with default settings. The server is given no
    // setting but the one for writes, so the file it writes must hold the same bytes.
    const std::string strMsd = CheckScore("[A]\nc\n", "song.3mle", stCheckSettings()).strMsd;
    ASSERT_FALSE(strMsd.empty());
    struct LinkCase {
        const char* szWhat;
        std::function<void()> make;
        bool bAllow;
        // Where the MSD file's bytes go, or none when it is refused.
        fs::path written;
        const char* szError;
    };
    // Relative targets are resolved from the folder that holds the link, so "../outside/victim"
    // leaves `repo` and "sub/kept.msd" stays in it. A case with an error text leaves `written`
    // empty.
    const std::vector<LinkCase> cases = {
        {"a link to a file outside",
         [&]() { fs::create_symlink("../outside/victim", msd); },
         false,
         {},
         "out of the score's folder"},
        {"an absolute link to a file outside",
         [&]() { fs::create_symlink(outside / "victim", msd); },
         false,
         {},
         "out of the score's folder"},
        {"a link to a link that leads outside",
         [&]() {
             // The first link points to a name inside the folder, so only following the chain to
             // its end shows that it leads out.
             fs::create_symlink("inner", msd);
             fs::create_symlink("../outside/victim", repo / "inner");
         },
         false,
         {},
         "out of the score's folder"},
        {"a dangling link outside",
         [&]() { fs::create_symlink("../outside/new.msd", msd); },
         false,
         {},
         "out of the score's folder"},
        {"a link to a folder outside, a file below it",
         [&]() {
             // The text "out/victim" looks like a place inside the folder; it is the folder link
             // on the way that leads out.
             fs::create_directory_symlink("../outside", repo / "out");
             fs::create_symlink("out/victim", msd);
         },
         false,
         {},
         "out of the score's folder"},
        {"a FIFO",
         [&]() { ASSERT_EQ(::mkfifo(msd.c_str(), 0600), 0); },
         false,
         {},
         "is not a regular file"},
        {"a link inside the folder", [&]() { fs::create_symlink("sub/kept.msd", msd); }, false,
         repo / "sub" / "kept.msd", nullptr},
        {"a dangling link inside the folder", [&]() { fs::create_symlink("sub/new.msd", msd); },
         false, repo / "sub" / "new.msd", nullptr},
        {"no link", []() {}, false, msd, nullptr},
        {"a link outside, allowed by the setting",
         [&]() { fs::create_symlink("../outside/victim", msd); }, true, outside / "victim",
         nullptr},
    };
    for (const LinkCase& c : cases) {
        // Both folders are built anew for each case, so that no link or written file of the case
        // before is left. remove_all removes a link itself and not what it points to.
        fs::remove_all(outside);
        fs::remove_all(repo);
        fs::create_directories(outside);
        fs::create_directories(repo / "sub");
        WriteFile(outside / "victim", "precious");
        WriteFile(repo / "sub" / "kept.msd", "old");
        WriteFile(score, "[A]\nc\n");
        // Comes after the folders and the score exist and before the server starts, so the link is
        // in place when the conversion looks at it.
        c.make();
        const ServerRun run = RunOn(Initialize({{"allowWritesOutsideFolder", c.bAllow}}) +
                                    Convert(2, strScoreUri) + ShutdownAndExit());
        const json answer = run.Answer(2);
        if (c.szError != nullptr) {
            // -32602 is JSON-RPC's code for invalid parameters.
            EXPECT_EQ(answer["error"]["code"], -32602) << c.szWhat;
            EXPECT_NE(answer["error"]["message"].get<std::string>().find(c.szError),
                      std::string::npos)
                << c.szWhat << ": " << answer;
            EXPECT_EQ(ReadFile(outside / "victim"), "precious") << c.szWhat;
            // The dangling link names this file, which does not exist beforehand; a refusal that
            // came only after the output was opened would have created it.
            EXPECT_FALSE(fs::exists(outside / "new.msd")) << c.szWhat;
        } else {
            EXPECT_EQ(answer["result"]["status"], 0) << c.szWhat << ": " << answer;
            // Reads the target by its own path and not through the link, so it shows where the
            // bytes went.
            EXPECT_EQ(ReadFile(c.written), strMsd) << c.szWhat;
        }
        // Only the file written changed; a link stays a link.
        if (c.written != outside / "victim") {
            EXPECT_EQ(ReadFile(outside / "victim"), "precious") << c.szWhat;
        }
        // For a refused case `written` is empty and differs from both paths, so this file and the
        // victim are both checked for their old text.
        if (c.written != repo / "sub" / "kept.msd") {
            EXPECT_EQ(ReadFile(repo / "sub" / "kept.msd"), "old") << c.szWhat;
        }
        // symlink_status looks at the name itself and does not follow it. An output that replaced
        // the link by a plain file would show up here even though its bytes were right.
        const fs::file_type type = fs::symlink_status(msd).type();
        if (c.written != msd) {
            EXPECT_TRUE(type == fs::file_type::symlink || type == fs::file_type::fifo) << c.szWhat;
        }
    }
}

// The place is looked at, then the output opened: a link made in between
// sends nothing out of the folder.
TEST(FolderOutput, ALinkMadeAfterTheLookSendsNothingOut) {
    ScratchFolder scratch("race");
    const fs::path outside = scratch.path / "outside";
    const fs::path repo = scratch.path / "repo";
    fs::create_directories(outside);
    fs::create_directories(repo / "sub");
    WriteFile(outside / "victim", "precious");
    // Resolved once, before anything is swapped, because OpenOutputInFolder is given places
    // resolved the same way. The temporary folder may itself be reached through a link, and then
    // unresolved paths would not match.
    const std::string strFolder = FinalPlaceOf(repo.string());
    ASSERT_FALSE(strFolder.empty());
    // Commit is called only when all 3 bytes of "new" were written, and both must succeed.
    auto write = [](ByteSink& sink) { return sink.Write("new", 3) && sink.Commit(); };
    // The file becomes a link once it is open: the new file takes the name.
    {
        const std::string strPlace = FinalPlaceOf((repo / "out.msd").string());
        FolderOutputError error = FolderOutputError::NONE;
        std::unique_ptr<ByteSink> pSink = OpenOutputInFolder(strFolder, strPlace, nullptr, error);
        ASSERT_NE(pSink, nullptr);
        // create_symlink fails on a name that exists, so the open output does not have its name
        // yet; it takes it at Commit, replacing the link without following it.
        fs::create_symlink(outside / "victim", repo / "out.msd");
        EXPECT_TRUE(write(*pSink));
        EXPECT_FALSE(fs::is_symlink(repo / "out.msd"));
        EXPECT_EQ(ReadFile(repo / "out.msd"), "new");
    }
    // Looked at as a file, a link before the open: refused.
    {
        WriteFile(repo / "sub" / "file.msd", "old");
        // The place is worked out while the name is a plain file and so lies inside the folder;
        // the swap to a link comes after, and only the open itself can notice it.
        const std::string strPlace = FinalPlaceOf((repo / "sub" / "file.msd").string());
        fs::remove(repo / "sub" / "file.msd");
        fs::create_symlink(outside / "victim", repo / "sub" / "file.msd");
        FolderOutputError error = FolderOutputError::NONE;
        EXPECT_EQ(OpenOutputInFolder(strFolder, strPlace, nullptr, error), nullptr);
        EXPECT_EQ(error, FolderOutputError::CANNOT_CREATE);
    }
    // A folder on the way becomes a link to a folder outside: refused.
    {
        // The last name does not exist and is no link, so the refusal has to come from `sub` on
        // the way to it. This removes `sub`, so the block must stay after the one that writes
        // there.
        const std::string strPlace = FinalPlaceOf((repo / "sub" / "new.msd").string());
        fs::remove_all(repo / "sub");
        fs::create_directory_symlink(outside, repo / "sub");
        FolderOutputError error = FolderOutputError::NONE;
        EXPECT_EQ(OpenOutputInFolder(strFolder, strPlace, nullptr, error), nullptr);
        EXPECT_EQ(error, FolderOutputError::CANNOT_CREATE);
    }
    // A place out of the folder is never opened.
    {
        // The place resolves truthfully to the outside folder, with no swap involved. Only the
        // null result is checked here, not the kind of error.
        FolderOutputError error = FolderOutputError::NONE;
        EXPECT_EQ(OpenOutputInFolder(strFolder, FinalPlaceOf((outside / "victim").string()),
                                     nullptr, error),
                  nullptr);
    }
    EXPECT_EQ(ReadFile(outside / "victim"), "precious");
    // The victim is the one entry: none of the attempts left a new or half-written file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
}

TEST(FolderOutput, PlacesInsideAFolder) {
    struct InsideCase {
        const char* szPlace;
        const char* szFolder;
        bool bInside;
    };
    // Whole path parts are compared, not characters: "/a/bc" begins with "/a/b" and is still
    // outside. The folder is not inside itself, "/" holds "/c.msd" although it already ends in a
    // slash, and an empty folder name holds nothing.
    const std::vector<InsideCase> cases = {
        {"/a/b/c.msd", "/a/b", true},   {"/a/b/s/c.msd", "/a/b", true},
        {"/a/bc/c.msd", "/a/b", false}, {"/a/c.msd", "/a/b", false},
        {"/a/b", "/a/b", false},        {"/c.msd", "/", true},
        {"/a/b/c.msd", "", false},
    };
    for (const InsideCase& c : cases)
        EXPECT_EQ(PlaceIsInside(c.szPlace, c.szFolder), c.bInside)
            << c.szPlace << " in " << c.szFolder;
}

}  // namespace
#endif
