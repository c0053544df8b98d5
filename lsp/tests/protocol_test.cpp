// The language server through its protocol: the life cycle, every kind of bad
// input, diagnostics equal to -w, fixes, outline, hover, completion and the
// convert command.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "lsp/handlers.h"
#include "lsp/position.h"
#include "lsp/tests/lsp_client.h"
#include "lsp/uri.h"
#include "service/scorefixes.h"

namespace {

// Each test joins framed messages into an input, runs the server on it in this process and checks
// answers, published diagnostics, exit status and log. Where the moment matters, RunInTurns holds
// requests back until diagnostics are out; with RunOn everything is there at once, so edits,
// requests and the shutdown may meet a check that still runs. Small helpers turn diagnostics into
// short strings and apply the server's edits, so that whole results compare in one step. Expected
// texts for the examples are read from the source tree, and tests that write files do so in a
// temporary directory which they clear first.
const std::string kScoreUri = "file:///music/song.3mle";

// Binary mode keeps CR LF and byte 26 as they are on every platform. A file that can't be opened
// gives an empty string, so a missing output shows up as a failed comparison.
std::string ReadFile(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The source directory is a string literal from the build, joined to "/examples/" by the compiler;
// the tests therefore don't depend on the working directory.
std::string Example(const std::string& strName) {
    return ReadFile(QUILLBEAT_SOURCE_DIR "/examples/" + strName);
}

// "LINE:CHARACTER-LINE:CHARACTER code" of each published diagnostic.
std::vector<std::string> Ranges(const json& published) {
    // Lines and characters stay counted from 0, as the protocol sends them: "1:2-1:5 volume" is
    // the three characters from the third on the second line. The order of the diagnostics is
    // kept, so comparing two lists checks the order too.
    std::vector<std::string> ranges;
    for (const json& diagnostic : published["diagnostics"]) {
        const json& range = diagnostic["range"];
        ranges.push_back(std::to_string(range["start"]["line"].get<int>()) + ":" +
                         std::to_string(range["start"]["character"].get<int>()) + "-" +
                         std::to_string(range["end"]["line"].get<int>()) + ":" +
                         std::to_string(range["end"]["character"].get<int>()) + " " +
                         diagnostic["code"].get<std::string>());
    }
    return ranges;
}

// Applies the protocol's text edits (all against the same text) to `strText`.
std::string ApplyTextEdits(const std::string& strText, const json& edits,
                           PositionEncoding encoding) {
    // `encoding` has to be the one the server agreed on in that run, or characters outside ASCII
    // shift the offsets. The table is built once, from the text before any edit, which is what the
    // protocol's positions refer to.
    const TextPositions positions(strText, encoding);
    std::vector<stEdit> byteEdits;
    for (const json& edit : edits) {
        auto offset = [&](const json& position) {
            return positions.ToOffset(stPosition{position["line"].get<std::size_t>(),
                                                 position["character"].get<std::size_t>()});
        };
        const std::size_t nStart = offset(edit["range"]["start"]);
        byteEdits.push_back(stEdit{nStart, offset(edit["range"]["end"]) - nStart,
                                   edit["newText"].get<std::string>()});
    }
    // The protocol sets no order for the edits in a list, so they are put in the order of the text
    // before ApplyEdits gets them.
    std::sort(byteEdits.begin(), byteEdits.end(),
              [](const stEdit& a, const stEdit& b) { return a.nOffset < b.nOffset; });
    return ApplyEdits(strText, byteEdits);
}

// The first part fixes the exit status for each way a session can end, the second sends messages
// in the wrong order within a single session and looks at what each one gets.
TEST(LspLifecycle, ExitStatusAndOrder) {
    // shutdown then exit: 0; exit alone, or the input closing: 1.
    EXPECT_EQ(RunOn(Initialize() + ShutdownAndExit()).nStatus, 0);
    EXPECT_EQ(RunOn(Initialize() + Frame(Notification("exit", nullptr))).nStatus, 1);
    EXPECT_EQ(RunOn(Initialize()).nStatus, 1);
    EXPECT_EQ(RunOn("").nStatus, 1);

    // In order: a request and a notification too early, the proper initialize with id 1, a second
    // initialize, shutdown, a second shutdown, exit. The different ids let each answer be checked
    // on its own, although all come from one run.
    const ServerRun run =
        RunOn(Frame(Request(5, "textDocument/hover", {})) + Open(kScoreUri, "[A]\nv20\n") +
              Initialize() + Frame(Request(2, "initialize", {{"capabilities", json::object()}})) +
              Frame(Request(3, "shutdown", nullptr)) + Frame(Request(4, "shutdown", nullptr)) +
              Frame(Notification("exit")));
    // The refused messages leave the status alone: shutdown came before exit, and that decides.
    EXPECT_EQ(run.nStatus, 0);
    // -32002 is the protocol's code for a server that is not initialized. The later two refusals
    // are -32600, an invalid request, since by then the server is initialized and the request
    // itself is out of place.
    EXPECT_EQ(run.Answer(5)["error"]["code"], -32002);
    // The client offered no encodings, and UTF-16 is what the protocol prescribes then.
    EXPECT_EQ(run.Answer(1)["result"]["capabilities"]["positionEncoding"], "utf-16");
    EXPECT_EQ(run.Answer(2)["error"]["code"], -32600);
    EXPECT_TRUE(run.Answer(3)["result"].is_null());
    EXPECT_EQ(run.Answer(4)["error"]["code"], -32600);
    // The document opened before initialize was dropped, not checked.
    EXPECT_TRUE(run.Published(kScoreUri).empty());
    // A notification gets no answer, so the log is the one place where the dropped didOpen can be
    // seen.
    EXPECT_NE(run.strLog.find("before initialize"), std::string::npos);
}

// An output that counts its flushes.
class CountingBuffer : public std::stringbuf {
  public:
    int nSyncs = 0;

  protected:
    // A flush of the stream ends up here, whether it is called directly or made because another
    // stream is tied to this one. That makes the count include flushes which the writer did not
    // ask for.
    int sync() override {
        ++nSyncs;
        return std::stringbuf::sync();
    }
};

// How many messages the server wrote into `strOut`.
int MessagesIn(const std::string& strOut) {
    // Counts the headers without parsing, which holds as long as no message body contains
    // "Content-Length: " itself.
    int nMessages = 0;
    for (std::size_t nAt = strOut.find("Content-Length: "); nAt != std::string::npos;
         nAt = strOut.find("Content-Length: ", nAt + 1))
        ++nMessages;
    return nMessages;
}

TEST(LspLifecycle, ReadingNeverFlushesTheOutput) {
    // Standard input is tied to standard output. The checking thread writes
    // its messages under the writer's lock; a flush made by a read on the
    // reading thread would race it. Every flush of the output must be the
    // writer's, one for each message.
    CountingBuffer buffer;
    std::ostream out(&buffer);
    std::istringstream in(Initialize() + Open(kScoreUri, "[A]\nv20\n") + ShutdownAndExit());
    // With this tie each read through `in` would first flush `out`. The counts below can match
    // only if the server undoes the tie while it runs.
    in.tie(&out);
    std::ostringstream log;
    EXPECT_EQ(RunServer(in, out, log), 0);
    const int nMessages = MessagesIn(buffer.str());
    // A lower bound, so that the comparison of the two counts can't hold with nothing written.
    EXPECT_GE(nMessages, 3);  // initialize, the diagnostics, shutdown
    // A flush more than there are messages comes from somewhere other than the writer; one fewer
    // means a message was left waiting in the buffer.
    EXPECT_EQ(buffer.nSyncs, nMessages);
    EXPECT_EQ(in.tie(), &out);  // given back as it came
}

// The counterpart for the log: output through a tied stream flushes the other stream first, just
// as input does.
TEST(LspLifecycle, LoggingNeverFlushesTheOutput) {
    // Standard error is tied to standard output, and the log is written on
    // every thread (the convert command logs on the thread that runs it):
    // a flush made by a line logged would race the writer. Every flush of
    // the output must be the writer's, one for each message.
    CountingBuffer buffer;
    std::ostream out(&buffer);
    // Each of these is logged: an unknown method, an unknown notification,
    // a change of a document that is not open.
    std::istringstream in(
        Initialize() + Frame(Request(2, "no/such/method", json::object())) +
        Frame(Notification("no/such/notification", json::object())) +
        Frame(Notification("textDocument/didChange", {{"textDocument", {{"uri", kScoreUri}}},
                                                      {"contentChanges", json::array()}})) +
        ShutdownAndExit());
    std::ostringstream log;
    log.tie(&out);
    EXPECT_EQ(RunServer(in, out, log), 0);
    // These three make sure that the lines were really logged in this run. Without them the flush
    // count would also be right for a server that logs nothing, and the test would show nothing
    // about the tie.
    EXPECT_NE(log.str().find("no method no/such/method"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("no handler for notification"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("not open"), std::string::npos) << log.str();
    const int nMessages = MessagesIn(buffer.str());
    // An exact number, unlike in the test of reading: no document is opened here, so no
    // diagnostics are published, and the two notifications get no answer.
    EXPECT_EQ(nMessages, 3);  // initialize, the error, shutdown
    EXPECT_EQ(buffer.nSyncs, nMessages);
    EXPECT_EQ(log.tie(), &out);  // given back as it came
}

// A client can offer UTF-8 in two ways, in "general.positionEncodings" or in a top-level
// "offsetEncoding". The choice made here sets the unit of every character number in the session,
// so a wrong one moves all ranges on lines with text outside ASCII.
TEST(LspLifecycle, PositionEncodingOffered) {
    const json general = {{"general", {{"positionEncodings", {"utf-8", "utf-16"}}}}};
    const ServerRun byGeneral = RunOn(Initialize({}, general) + ShutdownAndExit());
    EXPECT_EQ(byGeneral.Answer(1)["result"]["capabilities"]["positionEncoding"], "utf-8");
    // Offered this way, the choice is told twice: under the capabilities and as "offsetEncoding"
    // beside them, where a client that uses this form looks for it.
    const ServerRun byOffset =
        RunOn(Initialize({}, {{"offsetEncoding", {"utf-8"}}}) + ShutdownAndExit());
    EXPECT_EQ(byOffset.Answer(1)["result"]["capabilities"]["positionEncoding"], "utf-8");
    EXPECT_EQ(byOffset.Answer(1)["result"]["offsetEncoding"], "utf-8");
    // UTF-8 must not be picked on its own account: a client that lists UTF-16 alone would misread
    // its columns.
    const ServerRun utf16Only = RunOn(
        Initialize({}, {{"general", {{"positionEncodings", {"utf-16"}}}}}) + ShutdownAndExit());
    EXPECT_EQ(utf16Only.Answer(1)["result"]["capabilities"]["positionEncoding"], "utf-16");
}

TEST(LspBadInput, EachIsAnsweredOrLoggedAndTheServerGoesOn) {
    // One bad piece of input with the two traces it should leave: an error code in the output and
    // a phrase in the log. Bad frames and bad notifications have code 0, as there is no request
    // that could be answered.
    struct BadCase {
        const char* szWhat;
        std::string strBytes;
        int nCode;  // the error answered, 0 for none
        const char* szLogged;
    };
    // Well-formed JSON with a proper method, but "position" is a string where an object belongs,
    // so the fault comes to light when the parameters are read.
    const std::string strHover =
        json{{"jsonrpc", "2.0"},
             {"id", 7},
             {"method", "textDocument/hover"},
             {"params", {{"textDocument", {{"uri", kScoreUri}}}, {"position", "here"}}}}
            .dump();
    // Written as raw text because the numbers matter as they are spelled. 18446744073709551616 is
    // 2^64, which fits no 64-bit integer: the JSON parser makes it a floating-point number, hence
    // "not an integer". 9223372036854775808 is 2^63 and still fits an unsigned integer, so it gets
    // as far as the range check and is refused as too large.
    auto hoverAt = [](const std::string& strLine, const std::string& strCharacter) {
        return Frame(R"({"jsonrpc":"2.0","id":7,"method":"textDocument/hover","params":)"
                     R"({"textDocument":{"uri":")" +
                     kScoreUri + R"("},"position":{"line":)" + strLine + R"(,"character":)" +
                     strCharacter + "}}}");
    };
    // Valid JSON of 300,001 bytes: 50,000 times the five bytes that open an object, a 1, and as
    // many closing braces. It is refused for its depth with -32600 and not as a parse error, and
    // must not use up the stack on the way.
    std::string strNested;
    for (int n = 0; n < 50000; ++n) strNested += R"({"a":)";
    strNested += "1" + std::string(50000, '}');
    // The codes follow JSON-RPC: -32700 for a body that can't be parsed, -32600 for JSON that is
    // no valid request, -32601 for an unknown method, -32602 for parameters that don't fit. A new
    // row needs a phrase that the log contains for this input, or the last check of the loop
    // fails.
    const std::vector<BadCase> cases = {
        {"50,000 nested objects", Frame(strNested), -32600, "nests deeper than 100"},
        {"a header line of a megabyte",
         "X-Pad: " + std::string(1 << 20, 'x') + "\r\nContent-Length: 2\r\n\r\n{}", 0,
         "a header line above 4096 bytes"},
        {"a position of 1e300", hoverAt("1e300", "0"), -32602, "line is not an integer"},
        {"a position of 2^64", hoverAt("0", "18446744073709551616"), -32602,
         "character is not an integer"},
        {"a position of 2^63", hoverAt("9223372036854775808", "0"), -32602, "above 2^31 - 1"},
        {"a negative position", hoverAt("0", "-1"), -32602, "negative"},
        {"no Content-Length", "Content-Type: x\r\n\r\n{\"jsonrpc\":\"2.0\",\"id\":7}", 0,
         "no Content-Length"},
        {"a negative Content-Length", "Content-Length: -5\r\n\r\n{}", 0, "negative"},
        {"a Content-Length that is not a number", "Content-Length: ten\r\n\r\n{}", 0,
         "not a number"},
        {"an oversized Content-Length", "Content-Length: 99999999999999\r\n\r\n{}", 0,
         "above the most taken"},
        {"a Content-Length past every number",
         "Content-Length: 999999999999999999999999999999\r\n\r\n{}", 0, "too large"},
        {"a header line without a colon", "Content-Length: 2\r\nnonsense\r\n\r\n{}", 0,
         "without a colon"},
        {"a body that is not JSON", Frame(std::string("{\"jsonrpc\":")), -32700, "not JSON"},
        {"invalid UTF-8", Frame(std::string("{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"\xff\"}")),
         -32700, "not JSON"},
        {"JSON that is not an object", Frame(std::string("[1,2]")), -32600, "an object"},
        {"no jsonrpc member", Frame(json{{"id", 7}, {"method", "shutdown"}}), -32600, "jsonrpc"},
        {"a method that is no string", Frame(json{{"jsonrpc", "2.0"}, {"id", 7}, {"method", 5}}),
         -32600, "method"},
        {"an id that is an object",
         Frame(json{{"jsonrpc", "2.0"}, {"id", {{"a", 1}}}, {"method", "shutdown"}}), -32600, "id"},
        {"params that are a number",
         Frame(json{{"jsonrpc", "2.0"}, {"id", 7}, {"method", "shutdown"}, {"params", 3}}), -32600,
         "params"},
        {"an unknown method", Frame(Request(7, "textDocument/rename")), -32601, "no method"},
        {"wrong parameter types", Frame(strHover), -32602, "wrong parameters"},
        {"a URI that is not a file",
         Frame(Request(7, "textDocument/documentSymbol",
                       {{"textDocument", {{"uri", "https://example.org/a.3mle"}}}})),
         -32602, "not a file URI"},
        {"a malformed escape in a URI",
         Frame(Request(7, "textDocument/documentSymbol",
                       {{"textDocument", {{"uri", "file:///a%zz.3mle"}}}})),
         -32602, "not a file URI"},
        {"a notification with wrong parameters",
         Frame(Notification("textDocument/didOpen", {{"textDocument", 5}})), 0, "wrong parameters"},
        {"a change of a document not open",
         Frame(Notification("textDocument/didChange",
                            {{"textDocument", {{"uri", "file:///x.3mle"}, {"version", 2}}},
                             {"contentChanges", json::array()}})),
         0, "not open"},
    };
    // Each case gets a server of its own, so one bad input can't hide or cause the failure of
    // another.
    for (const BadCase& c : cases) {
        // After the bad input the server still answers, and ends as asked.
        const ServerRun run = RunOn(Initialize() + c.strBytes +
                                    Frame(Request(8, "textDocument/documentSymbol",
                                                  {{"textDocument", {{"uri", kScoreUri}}}})) +
                                    ShutdownAndExit());
        EXPECT_EQ(run.nStatus, 0) << c.szWhat;
        // Request 8 follows directly on the bad bytes. Its answer shows that the reader found the
        // start of the next frame again and that the session is still alive. The document was
        // never opened, and even then the result is an array, not an error.
        EXPECT_TRUE(run.Answer(8)["result"].is_array()) << c.szWhat;
        int nCode = 0;
        // Looks at all messages and not at id 7, because an input that could not be parsed has no
        // id to answer to. For the rows with code 0 this also proves that nothing in the run was
        // answered with an error.
        for (const json& message : run.messages) {
            if (message.contains("error")) nCode = message["error"]["code"];
        }
        EXPECT_EQ(nCode, c.nCode) << c.szWhat;
        EXPECT_NE(run.strLog.find(c.szLogged), std::string::npos) << c.szWhat << ": " << run.strLog;
    }
    // Input that ends inside the headers or inside a body.
    EXPECT_EQ(RunOn(Initialize() + "Content-Length: 10\r\n").nStatus, 1);
    // Two of ten announced bytes, then the end. The server stops waiting for the rest and ends as
    // when the input closes without a shutdown, with 1.
    EXPECT_EQ(RunOn(Initialize() + "Content-Length: 10\r\n\r\n{}").nStatus, 1);
}

TEST(LspDiagnostics, TheExampleGivesWhatMinusWGives) {
    const std::filesystem::path dir = std::filesystem::path(QUILLBEAT_SOURCE_DIR) / "examples";
    // generic_string gives forward slashes on every platform, and the URI built here has to equal
    // the one the server publishes on, since Published compares the strings.
    const std::string strScoreUri = FileUriOfPath((dir / "warnings.3mle").generic_string());
    const std::string strCustomUri = FileUriOfPath((dir / "warnings.custom").generic_string());
    // "warnings.custom" has no folder, so it is looked for next to the score. It is not opened by
    // the client: its text comes from the disk, yet its diagnostics are published under its own
    // URI.
    const ServerRun run = RunOn(Initialize({{"findTempo", true},
                                            {"removeInstruments", true},
                                            {"customMMLFile", "warnings.custom"}}) +
                                Open(strScoreUri, Example("warnings.3mle")) + ShutdownAndExit());
    const std::vector<json> score = run.Published(strScoreUri);
    const std::vector<json> custom = run.Published(strCustomUri);
    ASSERT_EQ(score.size(), 1u);
    ASSERT_EQ(custom.size(), 1u);
    // Every line of the committed -w text: place, text and kind.
    std::istringstream expected(Example("warnings.diagnostics"));
    std::vector<std::string> wanted;
    std::vector<std::string> got;
    for (std::string strLine; std::getline(expected, strLine);) {
        if (strLine.compare(0, 10, "quillbeat:") == 0) continue;
        wanted.push_back(strLine);
    }
    // Lives outside the lambda, so it counts across both files and the order check in the lambda
    // covers the second file too.
    std::size_t nDrifts = 0;
    auto render = [&got, &nDrifts](const json& published, const std::string& strFile) {
        for (const json& diagnostic : published["diagnostics"]) {
            // The drift notes are the server's own, after those of -w.
            if (diagnostic["code"] == "drift") {
                ++nDrifts;
                // 3 is the protocol's "information". Drift notes are counted and left out of the
                // comparison because the committed text has no line for them.
                EXPECT_EQ(diagnostic["severity"], 3);
                continue;
            }
            EXPECT_EQ(nDrifts, 0u) << "a drift note before one of -w";
            const json& start = diagnostic["range"]["start"];
            std::string strPlace = strFile + ":";
            // The command line counts from 1, the protocol from 0: a start of 11:0 becomes
            // "warnings.3mle:12:1:". A tempo diagnostic concerns the score as a whole, so its line
            // in the text names just the file, while the protocol still needs some range.
            if (diagnostic["code"] != "tempo") {
                strPlace += std::to_string(start["line"].get<int>() + 1) + ":" +
                            std::to_string(start["character"].get<int>() + 1) + ":";
            }
            // Rebuilds a line of the -w text such as "warnings.3mle:12:1: warning: MESSAGE
            // [volume]". Severity 1 is an error, and anything else that gets here is printed as a
            // warning.
            got.push_back(strPlace + (diagnostic["severity"] == 1 ? " error: " : " warning: ") +
                          diagnostic["message"].get<std::string>() + " [" +
                          diagnostic["code"].get<std::string>() + "]");
            EXPECT_EQ(diagnostic["source"], "quillbeat");
        }
    };
    // The custom file first, as in the expected text: the two lists are compared in order, so
    // swapping these calls would fail the test even with the right diagnostics.
    render(custom[0], "warnings.custom");
    render(score[0], "warnings.3mle");
    EXPECT_EQ(got, wanted);
    // Every played section but the longest, [Melody].
    EXPECT_EQ(nDrifts, 16u);
    // Closing the score clears its diagnostics.
    const ServerRun closed = RunOn(
        Initialize() + Open(strScoreUri, Example("warnings.3mle")) +
        Frame(Notification("textDocument/didClose", {{"textDocument", {{"uri", strScoreUri}}}})) +
        ShutdownAndExit());
    // Guards the back() below, and shows that there were diagnostics to clear.
    ASSERT_FALSE(closed.Published(strScoreUri).empty());
    // An empty list is how the protocol takes diagnostics away; a client keeps showing the old
    // ones until it gets it.
    EXPECT_TRUE(closed.Published(strScoreUri).back()["diagnostics"].empty());
}

TEST(LspDiagnostics, RangesInEitherEncodingAndTheBytesOfAFile) {
    // "あ" is three bytes and one UTF-16 unit, "𝄞" four bytes and two units.
    // A lone CR ends a line for the client, not for the conversion; nothing
    // after a byte 26 is read.
    const std::string strScore =
        "[A]\n\xE3\x81\x82 v20 \xF0\x9D\x84\x9E <<c\n\xE3\x81\x82 c // x\nc\rv20\r\nl4.\x1a v20\n";
    struct EncodingCase {
        json capabilities;
        std::vector<std::string> ranges;
    };
    const std::vector<EncodingCase> cases = {
        {json::object(),
         {"1:2-1:5 volume", "1:9-1:11 octave", "2:0-2:8 remark", "4:0-4:3 volume",
          "5:2-5:3 length-dot", "0:0-0:0 tempo"}},
        {{{"general", {{"positionEncodings", {"utf-8"}}}}},
         {"1:4-1:7 volume", "1:13-1:15 octave", "2:0-2:10 remark", "4:0-4:3 volume",
          "5:2-5:3 length-dot", "0:0-0:0 tempo"}},
    };
    for (const EncodingCase& c : cases) {
        const ServerRun run = RunOn(Initialize({{"findTempo", true}}, c.capabilities) +
                                    Open(kScoreUri, strScore) + ShutdownAndExit());
        ASSERT_EQ(run.Published(kScoreUri).size(), 1u);
        EXPECT_EQ(Ranges(run.Published(kScoreUri)[0]), c.ranges) << c.capabilities.dump();
    }
}

TEST(LspDiagnostics, ChangesSettingsAndTheCustomFile) {
    // In the folder of the score, because that is where the name "my.custom" in the settings
    // leads.
    const std::string strCustomUri = "file:///music/my.custom";
    // Each run ends with shutdown, which publishes what is being checked: its
    // last diagnostics are those of all the steps before it.
    const std::vector<std::pair<std::string, std::vector<std::string>>> steps = {
        // An incremental change: "c d" becomes "c v20 d".
        {Change(kScoreUri, 2, 1, 2, 1, 2, "v20 "), {"1:2-1:5 volume"}},
        // The custom MML file is not on the disk (nor open yet): a warning.
        {Configure({{"findTempo", true}, {"customMMLFile", "my.custom"}}),
         {"0:0-0:0 custom", "1:2-1:5 volume", "0:0-0:0 tempo"}},
        {FullChange(kScoreUri, 3, "[A]\nt120 c\n"), {"0:0-0:0 custom"}},
    };
    // The input grows with each step and is run from its start on a new server, so each
    // expectation describes the state after all steps so far, not the effect of the last one
    // alone.
    std::string strInput = Initialize() + Open(kScoreUri, "[A]\nc d\n", 1);
    for (const auto& step : steps) {
        strInput += step.first;
        const ServerRun run = RunOn(strInput + ShutdownAndExit());
        const std::vector<json> score = run.Published(kScoreUri);
        // Checks in between may be overtaken by the next change and never be published, so their
        // number is left open; at least one has to come.
        ASSERT_FALSE(score.empty());
        // A change of the settings checks the same version again.
        for (std::size_t n = 1; n < score.size(); ++n)
            EXPECT_LE(score[n - 1]["version"], score[n]["version"]);
        // After the change v20 stands at 1:2. The settings add the missing file and, as tempo
        // finding is now on and the score sets none, the tempo. The last step replaces the text
        // with one that has t120 and no v20, which leaves the custom warning.
        EXPECT_EQ(Ranges(score.back()), step.second) << step.first;
    }
    // The custom MML file's diagnostics, from its open text, on its URI.
    const ServerRun run = RunOn(strInput + Open(strCustomUri, "FM1=V1\nFMR=V2\n", 1, "plaintext") +
                                ShutdownAndExit());
    const std::vector<json> custom = run.Published(strCustomUri);
    ASSERT_FALSE(custom.empty());
    EXPECT_EQ(Ranges(custom.back()), std::vector<std::string>{"1:0-1:6 custom"});
    // Open, it is read: the score's warning that it is not is gone.
    EXPECT_TRUE(Ranges(run.Published(kScoreUri).back()).empty());
}

TEST(LspDiagnostics, ALongListEndsInOneThatSaysHowManyAreLeftOut) {
    // Five changes of the same kind at columns 0, 4, 8, 12 and 16, so what a limit cuts off can be
    // read from the columns.
    const std::string strScore = "[A]\nv20 v20 v20 v20 v20\n";
    // An empty range at the start of the text, away from the volumes: the fix of the whole file
    // must not depend on where the cursor is.
    const json fixAll = {
        {"textDocument", {{"uri", kScoreUri}}},
        {"range",
         {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}}},
        {"context", {{"diagnostics", json::array()}, {"only", {"source.fixAll"}}}}};
    // `nShown` is how many of the five are published themselves; the closing note comes on top of
    // it.
    struct LimitCase {
        json options;
        std::size_t nShown;
    };
    // A limit of 2 leaves three out. 0 stands for no limit, and without the setting the limit is
    // at least five, so both of these show the full list and no note.
    const std::vector<LimitCase> cases = {
        {{{"maxDiagnostics", 2}}, 2}, {{{"maxDiagnostics", 0}}, 5}, {json::object(), 5}};
    for (const LimitCase& c : cases) {
        // The code action waits for the first notification, so it is answered from a finished
        // check.
        const ServerRun run = RunInTurns(
            {{Initialize(c.options) + Open(kScoreUri, strScore)},
             {Frame(Request(2, "textDocument/codeAction", fixAll)) + ShutdownAndExit(), 1}});
        ASSERT_EQ(run.Published(kScoreUri).size(), 1u) << c.options;
        json diagnostics = run.Published(kScoreUri)[0]["diagnostics"];
        if (c.nShown < 5) {
            ASSERT_EQ(diagnostics.size(), c.nShown + 1) << c.options;
            const json note = diagnostics.back();
            // Taken off so that what remains can be compared with the plain list below, for all
            // the cases in the same way.
            diagnostics.erase(diagnostics.end() - 1);
            EXPECT_EQ(note["message"], "3 more changes are not shown; quillbeat -w lists them all");
            EXPECT_EQ(note["severity"], 3);
            // At the first one left out, the third V20.
            EXPECT_EQ(note["range"]["start"], (json{{"line", 1}, {"character", 8}}));
            EXPECT_EQ(note["range"]["end"], (json{{"line", 1}, {"character", 11}}));
        }
        // Wrapped again because Ranges expects the params of a notification, not the bare list.
        json published = json{{"diagnostics", diagnostics}};
        std::vector<std::string> expected = {"1:0-1:3 volume", "1:4-1:7 volume", "1:8-1:11 volume",
                                             "1:12-1:15 volume", "1:16-1:19 volume"};
        expected.resize(c.nShown);
        EXPECT_EQ(Ranges(published), expected) << c.options;
        // Fix-all fixes every proven change, shown or not.
        const json actions = run.Answer(2)["result"];
        ASSERT_EQ(actions.size(), 1u) << c.options;
        EXPECT_EQ(actions[0]["edit"]["changes"][kScoreUri].size(), 5u) << c.options;
    }
    // A limit below 0 is a setting of the wrong type.
    const ServerRun run = RunOn(Initialize({{"maxDiagnostics", -1}}) + ShutdownAndExit());
    // The whole initialize request is refused, so a client learns of the wrong setting at the
    // start.
    EXPECT_EQ(run.Answer(1)["error"]["code"], -32602);
}

TEST(LspDiagnostics, AnObsoleteCheckIsDroppedNotPublished) {
    // A large score, then changes that come while its first check runs.
    std::string strScore = "[A]\nv20\n";
    while (strScore.size() < (4u << 20)) strScore += "c8 d8 e8 f8 g8 a8 b8\n";
    std::string strInput = Initialize() + Open(kScoreUri, strScore, 1);
    for (int nVersion = 2; nVersion <= 6; ++nVersion) {
        strInput += Change(kScoreUri, nVersion, 0, 0, 0, 0, "// edit\n");
    }
    // Requests are answered while the score is checked.
    strInput += Frame(Request(
        2, "textDocument/hover",
        {{"textDocument", {{"uri", kScoreUri}}}, {"position", {{"line", 7}, {"character", 0}}}}));
    // All the input is there at once, so the edits arrive while the four megabytes of the first
    // version are being checked. With a small score that check might finish first and a second
    // notification would be correct; the size is what makes the count below reliable.
    const ServerRun run = RunOn(strInput + ShutdownAndExit());
    const std::vector<json> published = run.Published(kScoreUri);
    // One notification for six versions: the checks of versions 1 to 5 are given up, and their
    // results must not reach the client, whose text has moved on.
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0]["version"], 6);
    EXPECT_EQ(Ranges(published[0]), std::vector<std::string>{"6:0-6:3 volume"});
    EXPECT_NE(run.Answer(2)["result"]["contents"]["value"].get<std::string>().find("CH1"),
              std::string::npos);
}

TEST(LspCodeActions, ProvenFixesAndFixAllKeepTheMsdFile) {
    const std::string strScore = Example("warnings.3mle");
    const std::filesystem::path dir = std::filesystem::path(QUILLBEAT_SOURCE_DIR) / "examples";
    const std::string strUri = FileUriOfPath((dir / "warnings.3mle").generic_string());
    const json options = {
        {"findTempo", true}, {"removeInstruments", true}, {"customMMLFile", "warnings.custom"}};
    // A null `only` leaves the member out, which asks for actions of every kind; otherwise it is
    // the list of kinds wanted.
    auto actions = [&](int nId, int nLine, int nFrom, int nTo, json only) {
        json context = {{"diagnostics", json::array()}};
        if (!only.is_null()) context["only"] = only;
        return Frame(Request(nId, "textDocument/codeAction",
                             {{"textDocument", {{"uri", strUri}}},
                              {"range",
                               {{"start", {{"line", nLine}, {"character", nFrom}}},
                                {"end", {{"line", nLine}, {"character", nTo}}}}},
                              {"context", context}}));
    };
    // Asked once the diagnostics came (the custom MML file's, then the score's),
    // as a client does.
    const ServerRun run =
        RunInTurns({{Initialize(options) + Open(strUri, strScore)},
                    {actions(2, 11, 0, 0, {"quickfix"}) + actions(3, 0, 0, 0, {"source.fixAll"}) +
                         actions(4, 2, 0, 0, nullptr) + ShutdownAndExit(),
                     2}});
    // On "v20 cdef v015 gab>c": the fix of v20 only, at its place.
    const json quick = run.Answer(2)["result"];
    // Other changes are reported on the same line, but the request has an empty range at column 0
    // and gets the fix of the diagnostic there, nothing else.
    ASSERT_EQ(quick.size(), 1u);
    EXPECT_EQ(quick[0]["kind"], "quickfix");
    EXPECT_EQ(quick[0]["diagnostics"][0]["code"], "volume");
    const json edit = quick[0]["edit"]["changes"][strUri][0];
    EXPECT_EQ(edit["newText"], "v15");
    EXPECT_EQ(edit["range"]["start"], (json{{"line", 11}, {"character", 0}}));
    // The end is exclusive: the edit covers the three characters of v20 and leaves the blank
    // behind it.
    EXPECT_EQ(edit["range"]["end"], (json{{"line", 11}, {"character", 3}}));
    // No diagnostic on line 3: no quick fix, but the fix-all action.
    const json none = run.Answer(4)["result"];
    ASSERT_EQ(none.size(), 1u);
    // The kind is a more specific form of "source.fixAll". Kinds are hierarchical in the protocol,
    // so the request for "source.fixAll" gets this action as well.
    EXPECT_EQ(none[0]["kind"], "source.fixAll.quillbeat");

    const json all = run.Answer(3)["result"];
    ASSERT_EQ(all.size(), 1u);
    // The edits are applied by the test itself, as an editor would do it, so the check covers the
    // ranges sent and not just the texts.
    const std::string strFixed =
        ApplyTextEdits(strScore, all[0]["edit"]["changes"][strUri], PositionEncoding::UTF16);
    // The same options as sent to the server, now for a direct call of CheckScore. It takes the
    // text of the custom file along with its name, so both have to be filled in.
    stCheckSettings settings;
    settings.options.bFindTempo = true;
    settings.options.bRemoveInstruments = true;
    settings.options.strCustomMMLFileName = "warnings.custom";
    settings.strCustomMMLText = Example("warnings.custom");
    const stCheck before = CheckScore(strScore, "warnings.3mle", settings);
    const stCheck after = CheckScore(strFixed, "warnings.3mle", settings);
    // The promise behind a proven fix: the text changes, the bytes converted from it do not. The
    // comparison with the committed file keeps two equally wrong results from passing.
    EXPECT_EQ(after.strMsd, before.strMsd);
    EXPECT_EQ(after.strMsd, Example("warnings.msd"));
    // Counts by kind what the fixed score still reports. No volume or octave change may be left;
    // what remains are four findings without a proven fix.
    std::map<std::string, int> left;
    for (const stPlacedDiagnostic& placed : after.diagnostics)
        ++left[DiagnosticKindName(placed.record.kind)];
    EXPECT_EQ(left, (std::map<std::string, int>{{"custom", 2}, {"unplayed", 1}, {"tempo", 1}}));
}

TEST(LspOutline, SymbolsAndHover) {
    std::string strScore = "[Settings]\nTitle=x\n[Melody]\nc\n[Bass]\nd\n";
    // Sixteen short parts bring the channel sections to 18, one more than the 17 output channels,
    // so the last of them is played by none. With [Settings] in front, the symbol at index n
    // belongs to the n-th channel section.
    for (int n = 3; n <= 18; ++n) strScore += "[P" + std::to_string(n) + "]\nr\n";
    auto hover = [](int nId, int nLine) {
        return Frame(Request(nId, "textDocument/hover",
                             {{"textDocument", {{"uri", kScoreUri}}},
                              {"position", {{"line", nLine}, {"character", 0}}}}));
    };
    const json markdown = {{"textDocument", {{"hover", {{"contentFormat", {"markdown"}}}}}}};
    const ServerRun run = RunOn(
        Initialize({}, markdown) + Open(kScoreUri, strScore) +
        Frame(Request(2, "textDocument/documentSymbol", {{"textDocument", {{"uri", kScoreUri}}}})) +
        hover(3, 5) + hover(4, 0) + hover(5, 39) + ShutdownAndExit());
    const json symbols = run.Answer(2)["result"];
    ASSERT_EQ(symbols.size(), 19u);
    EXPECT_EQ(symbols[0]["name"], "Settings");
    EXPECT_EQ(symbols[0]["detail"], "reserved section");
    EXPECT_EQ(symbols[1]["name"], "Melody");
    EXPECT_EQ(symbols[1]["detail"], "CH1 \xC2\xB7 FM1");
    EXPECT_EQ(symbols[1]["range"]["start"]["line"], 2);
    // The range runs to the end of the section's last line without its line break, while the
    // selection covers the eight characters of "[Melody]".
    EXPECT_EQ(symbols[1]["range"]["end"], (json{{"line", 3}, {"character", 1}}));
    EXPECT_EQ(symbols[1]["selectionRange"]["end"]["character"], 8);
    EXPECT_EQ(symbols[9]["detail"], "CH9 \xC2\xB7 FM9");
    // The tenth section is the first PSG channel, after the nine FM ones.
    EXPECT_EQ(symbols[10]["detail"], "CH10 \xC2\xB7 PSG1");
    EXPECT_EQ(symbols[18]["detail"], "CH18 \xC2\xB7 played on no channel");
    const std::string strBass = run.Answer(3)["result"]["contents"]["value"];
    // Zero means that the text begins with this, not merely contains it.
    EXPECT_EQ(strBass.find("**[Bass]**: "), 0u) << strBass;
    EXPECT_NE(strBass.find("`CH2`, played by FM2"), std::string::npos) << strBass;
    EXPECT_NE(run.Answer(4)["result"]["contents"]["value"].get<std::string>().find("reserved"),
              std::string::npos);
    EXPECT_NE(
        run.Answer(5)["result"]["contents"]["value"].get<std::string>().find("no output channel"),
        std::string::npos);
    EXPECT_EQ(run.Answer(3)["result"]["contents"]["kind"], "markdown");

    // A client that offers no markdown gets plain text.
    for (const json& capabilities :
         {json::object(),
          json{{"textDocument", {{"hover", {{"contentFormat", {"plaintext"}}}}}}}}) {
        const ServerRun plain = RunOn(Initialize({}, capabilities) + Open(kScoreUri, strScore) +
                                      hover(3, 5) + ShutdownAndExit());
        EXPECT_EQ(plain.Answer(3)["result"]["contents"],
                  (json{{"kind", "plaintext"},
                        {"value",
                         "[Bass]: channel section with content key CH2, played by FM2.\n\n"
                         "At bar 1, beat 1."}}))
            << capabilities;
    }
}

TEST(LspOutline, HoverOnADiagnosticGivesItsMessageFirst) {
    // "v20" at line 1 is a diagnostic of three bytes; "c" behind it none.
    const std::string strScore = "[Melody]\nv20 c4\n";
    auto hover = [](int nId, int nLine, int nCharacter) {
        return Frame(Request(nId, "textDocument/hover",
                             {{"textDocument", {{"uri", kScoreUri}}},
                              {"position", {{"line", nLine}, {"character", nCharacter}}}}));
    };
    const json markdown = {{"textDocument", {{"hover", {{"contentFormat", {"markdown"}}}}}}};
    // The hovers wait for the published diagnostics: sent at once they could be answered before
    // the check is done, without the message in front.
    const ServerRun run = RunInTurns({{Initialize({}, markdown) + Open(kScoreUri, strScore)},
                                      {hover(2, 1, 0) + hover(3, 1, 2) + hover(4, 1, 3) +
                                           hover(5, 1, 4) + hover(6, 0, 1) + ShutdownAndExit(),
                                       1}});
    const std::string strFacts = "**[Melody]**: channel section with content key `CH1`";
    struct HoverCase {
        int nId;
        std::string strFirst;
    };
    // Columns 0 and 2 are the first and last character of v20. Column 3, just behind it, gets the
    // plain facts already, since the end of a range is exclusive; so do the note at 4 and the
    // header.
    for (const HoverCase& c :
         std::vector<HoverCase>{{2, "V20 is above 15 and is written as V15\n\n" + strFacts},
                                {3, "V20 is above 15 and is written as V15\n\n" + strFacts},
                                {4, strFacts},
                                {5, strFacts},
                                {6, strFacts}}) {
        const std::string strValue = run.Answer(c.nId)["result"]["contents"]["value"];
        // Compares the beginning only. The rest, such as the bar and beat, differs from place to
        // place, and the full value is printed on a failure.
        EXPECT_EQ(strValue.substr(0, c.strFirst.size()), c.strFirst) << c.nId << ": " << strValue;
    }
}

TEST(LspOutline, CodeLensesAndFoldingRanges) {
    // Line ends of all kinds: a lone CR ends a line for the client, not for
    // the score's reading, where it stays in the line. A section runs to the
    // line before the next header, the last one to the score's end.
    std::string strScore = "[Settings]\r\nTitle=x\r\n[Melody]\nc\rd\n\n[Bass]\nd\n";
    for (int n = 3; n <= 18; ++n) strScore += "[P" + std::to_string(n) + "]\nr\n";
    auto ask = [](int nId, const std::string& strMethod, const std::string& strUri) {
        return Frame(Request(nId, strMethod, {{"textDocument", {{"uri", strUri}}}}));
    };
    const ServerRun run = RunOn(Initialize() + Open(kScoreUri, strScore) +
                                ask(2, "textDocument/codeLens", kScoreUri) +
                                ask(3, "textDocument/foldingRange", kScoreUri) + ShutdownAndExit());
    const json lenses = run.Answer(2)["result"];
    // One lens for each section, the reserved one included: 1 + 2 + 16.
    ASSERT_EQ(lenses.size(), 19u);
    std::vector<std::string> titles;
    for (const json& lens : lenses) titles.push_back(lens["command"]["title"]);
    EXPECT_EQ(titles[0], "settings, not a channel");
    // The lone CR stays in [Melody]'s line, between its two notes.
    EXPECT_EQ(titles[1], "FM1 \xC2\xB7 2 beats");
    // Without a length given a note is a quarter, which is one beat; [Melody] has two notes and so
    // two beats. The sections after it keep their right channels and lengths, so the lone CR upset
    // nothing.
    EXPECT_EQ(titles[2], "FM2 \xC2\xB7 1 beat");
    EXPECT_EQ(titles[17], "SCC5 \xC2\xB7 1 beat");
    EXPECT_EQ(titles[18], "not played \xC2\xB7 1 beat");
    EXPECT_EQ(lenses[2]["range"]["start"], (json{{"line", 6}, {"character", 0}}));
    EXPECT_EQ(lenses[2]["range"]["end"], (json{{"line", 6}, {"character", 6}}));
    // Reserved sections are named for what they are, in any letter case.
    for (const auto& [strName, strTitle] : std::vector<std::pair<std::string, std::string>>{
             {"settings", "settings, not a channel"},
             {"3mle extension", "3MLE extension, not a channel"},
             {"3MLE EXTENSION", "3MLE extension, not a channel"}}) {
        // Built by hand and passed straight to PlayedByTitle, which needs no score or server for
        // this. The spelling of the title is fixed, whatever letter case the header has.
        ThreeML::stSectionOutline reserved;
        reserved.bReserved = true;
        reserved.strName = strName;
        EXPECT_EQ(PlayedByTitle(reserved), strTitle) << strName;
    }
    // A section that two channels play.
    ThreeML::stSectionOutline shared;
    shared.playedBy = {"FM3", "FM4"};
    EXPECT_EQ(PlayedByTitle(shared), "FM3 \xC2\xB7 FM4");
    const json folds = run.Answer(3)["result"];
    ASSERT_EQ(folds.size(), 19u);
    EXPECT_EQ(folds[0], (json{{"startLine", 0}, {"endLine", 1}, {"kind", "region"}}));
    EXPECT_EQ(folds[1], (json{{"startLine", 2}, {"endLine", 5}, {"kind", "region"}}));
    EXPECT_EQ(folds[2], (json{{"startLine", 6}, {"endLine", 7}, {"kind", "region"}}));
    EXPECT_EQ(folds[18], (json{{"startLine", 38}, {"endLine", 40}, {"kind", "region"}}));
}

// Two parts of the same length as written; the join makes [Bass] longer.
TEST(LspTiming, LengthsPlacesLensesHoverAndDriftNotes) {
    const std::string strScore = "[Settings]\nTitle=x\n[Lead]\nc1 c1 c3 c3\n[Bass]\nc1 c1 d3&d3\n";
    // A null position leaves the member out; the answer then has the lengths of the sections and
    // no "at".
    auto timing = [](int nId, const json& position) {
        json params = {{"textDocument", {{"uri", kScoreUri}}}};
        if (!position.is_null()) params["position"] = position;
        return Frame(Request(nId, "quillbeat/timing", params));
    };
    auto at = [](int nLine, int nCharacter) {
        return json{{"line", nLine}, {"character", nCharacter}};
    };
    const std::string strAsks =
        timing(2, nullptr) + timing(3, at(3, 6)) + timing(4, at(3, 9)) + timing(5, at(0, 3)) +
        Frame(Request(6, "textDocument/codeLens", {{"textDocument", {{"uri", kScoreUri}}}})) +
        Frame(Request(7, "textDocument/hover",
                      {{"textDocument", {{"uri", kScoreUri}}}, {"position", at(3, 9)}})) +
        timing(8, nullptr) + ShutdownAndExit();
    // Asked once the check is published, and at once, while it may still run.
    const ServerRun checked =
        RunInTurns({{Initialize({{"beatsPerBar", 3}}) + Open(kScoreUri, strScore)}, {strAsks, 1}});
    // The same questions without waiting. Lengths and places have to be the same whether or not
    // the check is finished, so the loop below runs over both; lenses, hover and notes are taken
    // from the run that waited.
    const ServerRun early =
        RunOn(Initialize({{"beatsPerBar", 3}}) + Open(kScoreUri, strScore) + strAsks);
    // Lengths are fractions of beats kept as text, so thirds stay exact. c1 is 4 beats and c3 is
    // 4/3, which gives 4 + 4 + 4/3 + 4/3 = 32/3 for both parts as written. After the conversion
    // [Bass] has 12 beats, because d3&d3 has become 4 beats instead of 8/3.
    const json sections =
        json::array({{{"name", "Lead"}, {"line", 2}, {"written", "32/3"}, {"converted", "32/3"}},
                     {{"name", "Bass"}, {"line", 4}, {"written", "32/3"}, {"converted", "12/1"}}});
    for (const ServerRun* pRun : {&checked, &early}) {
        const ServerRun& run = *pRun;
        EXPECT_EQ(run.Answer(2)["result"], (json{{"sections", sections}}));
        // Column 6 is the first c3, with 8 beats before it. At three beats to a bar these are two
        // full bars and 2 beats, so bar 3, beat 3, both counted from 1.
        EXPECT_EQ(run.Answer(3)["result"]["at"], (json{{"bar", 3}, {"beat", "3/1"}}));
        // Column 9 has 28/3 beats before it: three bars and 1/3, so the place is bar 4, beat 4/3.
        EXPECT_EQ(run.Answer(4)["result"]["at"], (json{{"bar", 4}, {"beat", "4/3"}}));
        EXPECT_FALSE(run.Answer(5)["result"].contains("at")) << "in a reserved section";
    }
    const json lenses = checked.Answer(6)["result"];
    ASSERT_EQ(lenses.size(), 3u);
    // 32/3 beats are three bars of 3 and 5/3 more, written as 1 2/3. The lens of [Bass] says the
    // same, because lenses tell the written length and not the converted one.
    EXPECT_EQ(lenses[1]["command"]["title"], "FM1 \xC2\xB7 3 bars 1 2/3 beats");
    EXPECT_EQ(lenses[2]["command"]["title"], "FM2 \xC2\xB7 3 bars 1 2/3 beats") << "as written";
    const std::string strHover = checked.Answer(7)["result"]["contents"]["value"];
    EXPECT_NE(strHover.find("\n\nAt bar 4, beat 1 1/3."), std::string::npos) << strHover;
    const std::vector<json> published = checked.Published(kScoreUri);
    ASSERT_FALSE(published.empty());
    const json& diagnostics = published.back()["diagnostics"];
    // The join is the cause and the drift its effect. The note sits on the header of [Lead], the
    // shorter part: 12 - 32/3 = 4/3 beats are missing.
    ASSERT_EQ(diagnostics.size(), 2u) << diagnostics;
    EXPECT_EQ(diagnostics[0]["code"], "join");
    EXPECT_EQ(diagnostics[1],
              (json{{"code", "drift"},
                    {"severity", 3},
                    {"source", "quillbeat"},
                    {"range", {{"start", at(2, 0)}, {"end", at(2, 6)}}},
                    {"message",
                     "[Lead] plays 3 bars 1 2/3 beats: 1 1/3 beats shorter than [Bass], which "
                     "plays 4 bars; as written the two are the same length: the conversion made "
                     "the difference"}}));

    // The drift notes count bars by the setting: a new one tells them again.
    const ServerRun recounted =
        RunInTurns({{Initialize({{"beatsPerBar", 3}}) + Open(kScoreUri, strScore)},
                    {Configure({{"beatsPerBar", 4}}), 1},
                    {ShutdownAndExit(), 2}});
    const std::vector<json> told = recounted.Published(kScoreUri);
    // The turns make this exact: the setting goes in after the first notification and the shutdown
    // after the second, so neither can be dropped as out of date.
    ASSERT_EQ(told.size(), 2u);
    const json& recountedNotes = told.back()["diagnostics"];
    ASSERT_EQ(recountedNotes.size(), 2u) << recountedNotes;
    // The same lengths in bars of four: 32/3 is two bars and 2 2/3 beats, 12 is three bars. The
    // difference stays at 1 1/3 beats.
    EXPECT_EQ(recountedNotes[1]["message"],
              "[Lead] plays 2 bars 2 2/3 beats: 1 1/3 beats shorter than [Bass], which plays 3 "
              "bars; as written the two are the same length: the conversion made the difference");

    // Four beats to a bar unless set; a section not played has no converted length.
    std::string strWide = "[A]\nc1 c1 c2\n";
    for (int n = 2; n <= 18; ++n) strWide += "[P" + std::to_string(n) + "]\nc1 c1 c2\n";
    const ServerRun wide =
        RunOn(Initialize() + Open(kScoreUri, strWide) + timing(2, at(1, 6)) + ShutdownAndExit());
    const json result = wide.Answer(2)["result"];
    ASSERT_EQ(result["sections"].size(), 18u);
    // [P18] is the eighteenth channel section. It has a written length of 4 + 4 + 2 = 10 beats,
    // but without a channel nothing is converted, so the other length is null and not zero.
    EXPECT_EQ(result["sections"][17],
              (json{{"name", "P18"}, {"line", 34}, {"written", "10/1"}, {"converted", nullptr}}));
    EXPECT_EQ(result["at"], (json{{"bar", 3}, {"beat", "1/1"}}));
    const json wideNotes = wide.Published(kScoreUri).back()["diagnostics"];
    // The null length must not count as a drift against the other sections, which are all equally
    // long.
    ASSERT_EQ(wideNotes.size(), 1u) << wideNotes;
    EXPECT_EQ(wideNotes[0]["code"], "unplayed") << "and no drift";
}

TEST(LspCompletion, ChannelKeysOfTheCustomFile) {
    const std::string strCustomUri = "file:///music/my.custom";
    auto complete = [&](int nId, const std::string& strUri, int nCharacter) {
        return Frame(Request(nId, "textDocument/completion",
                             {{"textDocument", {{"uri", strUri}}},
                              {"position", {{"line", 0}, {"character", nCharacter}}}}));
    };
    // Column 2 is behind "PS", in the key; column 4 is behind the equals sign, in the value. The
    // third request asks in the score. Keys are offered in the first place alone.
    const ServerRun run =
        RunOn(Initialize({{"customMMLFile", "my.custom"}}) +
              Open(strCustomUri, "PS=V1\n", 1, "plaintext") + Open(kScoreUri, "[A]\nc\n") +
              complete(2, strCustomUri, 2) + complete(3, strCustomUri, 4) +
              complete(4, kScoreUri, 0) + ShutdownAndExit());
    const json items = run.Answer(2)["result"];
    // One item for each of the 17 channels. The list is not narrowed to the "PS" already typed;
    // PSG1 comes tenth, after the nine FM channels.
    ASSERT_EQ(items.size(), 17u);
    EXPECT_EQ(items[9]["label"], "PSG1");
    EXPECT_EQ(items[9]["insertText"], "PSG1=");
    EXPECT_TRUE(run.Answer(3)["result"].empty());
    EXPECT_TRUE(run.Answer(4)["result"].empty());
}

TEST(LspConvert, ConvertsTheFileOnDiskWithTheCommandLinesRules) {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() /
        ("quillbeat-lsp-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // Clears what an earlier run that broke off may have left; a directory that doesn't exist is
    // no error here.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path score = dir / "etude.3mle";
    // The output is written next to the score, so a copy is converted and the source tree stays as
    // it is.
    fs::copy_file(fs::path(QUILLBEAT_SOURCE_DIR) / "examples" / "etude.3mle", score);
    {
        // The note before any section makes this score fail to convert. The block closes both
        // files, so their bytes are on the disk before the server looks at them.
        std::ofstream bad(dir / "bad.3mle", std::ios::binary);
        bad << "c\n[A]\n";
        std::ofstream old(dir / "bad.3mle.msd", std::ios::binary);
        old << "old";
    }
    // The command takes its argument as a plain URI or as an object with a "uri" member; requests
    // 2 and 3 use one form each.
    auto convert = [](int nId, json argument) {
        return Frame(Request(nId, "workspace/executeCommand",
                             {{"command", "quillbeat.convert"}, {"arguments", {argument}}}));
    };
    const std::string strUri = FileUriOfPath(score.generic_string());
    const ServerRun run =
        RunOn(Initialize({{"removeInstruments", true}, {"customMML", "V12"}}) + convert(2, strUri) +
              convert(3, {{"uri", FileUriOfPath((dir / "bad.3mle").generic_string())}}) +
              convert(4, "https://example.org/x.3mle") +
              Frame(Request(5, "workspace/executeCommand",
                            {{"command", "quillbeat.other"}, {"arguments", json::array()}})) +
              ShutdownAndExit());
    const json done = run.Answer(2)["result"];
    EXPECT_EQ(done["status"], 0);
    // The suffix is added to the full name, giving "etude.3mle.msd". Comparing paths and not
    // strings lets the two sides differ in their separators.
    EXPECT_EQ(fs::path(done["output"].get<std::string>()), fs::path(score.string() + ".msd"));
    // No document was opened, so the score was read from the disk, and the options sent at
    // initialize took part in the conversion.
    EXPECT_EQ(ReadFile(score.string() + ".msd"), Example("etude.msd"));
    EXPECT_NE(done["console"].get<std::string>().find("quillbeat"), std::string::npos);
    // A failed conversion keeps the old output.
    EXPECT_EQ(run.Answer(3)["result"]["status"], 1);
    EXPECT_EQ(ReadFile((dir / "bad.3mle.msd").string()), "old");
    // An argument that names no file and an unknown command are errors of the request. A score
    // that fails to convert is different: its request was carried out, so it gets a result with
    // status 1.
    EXPECT_EQ(run.Answer(4)["error"]["code"], -32602);
    EXPECT_EQ(run.Answer(5)["error"]["code"], -32602);
    fs::remove_all(dir);
}

}  // namespace

namespace {

TEST(LspConvert, AnOutputThatIsTheInputIsRefused) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "quillbeat-lsp-same-output";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path score = dir / "loop.3mle";
    {
        std::ofstream out(score, std::ios::binary);
        out << "[A]\nc\n";
    }
    try {
        // The output name is now a link to the score itself, so writing the output would overwrite
        // the input. The target is relative and is resolved in the directory of the link.
        fs::create_symlink(score.filename(), dir / "loop.3mle.msd");
    } catch (const fs::filesystem_error&) {
        // Creating links may need rights or a file system that is not there. The directory is
        // removed before the skip, because GTEST_SKIP returns from the test.
        fs::remove_all(dir);
        GTEST_SKIP() << "no symbolic links here";
    }
    const ServerRun run =
        RunOn(Initialize() +
              Frame(Request(2, "workspace/executeCommand",
                            {{"command", "quillbeat.convert"},
                             {"arguments", {FileUriOfPath(score.generic_string())}}})) +
              ShutdownAndExit());
    // The two names differ, so comparing them would not be enough to notice that they are one
    // file.
    EXPECT_EQ(run.Answer(2)["result"]["status"], 1);
    EXPECT_NE(run.Answer(2)["result"]["console"].get<std::string>().find("is the MML input file"),
              std::string::npos);
    // The status alone would not show whether the score was emptied before the refusal.
    EXPECT_EQ(ReadFile(score.string()), "[A]\nc\n");
    fs::remove_all(dir);
}

}  // namespace

#ifndef _WIN32
#include <sys/stat.h>

namespace {

// Files named by the settings or by a command that would block the server or
// fill its memory are not read; it says why, answers on and ends with 0.
TEST(LspFiles, OnlyRegularFilesOfABoundedSizeAreRead) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() /
                         ("quillbeat-lsp-files-" +
                          std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Opening a FIFO for reading blocks until someone writes to it, and nobody does here: a server
    // that tried would never answer.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    { std::ofstream huge(dir / "huge.txt", std::ios::binary); }
    // Sparse: a gigabyte that takes no room.
    fs::resize_file(dir / "huge.txt", std::uintmax_t{1} << 30);
    // This score is opened in the client but never written to the disk, which matters for the
    // convert request below.
    const std::string strScoreUri = FileUriOfPath((dir / "song.3mle").generic_string());
    struct FileCase {
        std::string strCustomFile;
        const char* szReason;
    };
    // One file that would block, one that never ends and one that is regular but too large: 2^30
    // bytes against a limit of 2^24. The first two are refused for their kind, since a size says
    // nothing about them.
    const std::vector<FileCase> cases = {
        {(dir / "fifo").string(), "is not a regular file"},
        {"/dev/zero", "is not a regular file"},
        {(dir / "huge.txt").string(), "has 1073741824 bytes, more than the 16777216 taken"},
    };
    for (const FileCase& c : cases) {
        // The custom file is needed in two places, for the check of the open score and for the
        // command. The second turn waits for the diagnostics, so both are tried in the same run.
        const ServerRun run = RunInTurns(
            {{Initialize({{"customMMLFile", c.strCustomFile}}) + Open(strScoreUri, "[A]\nc\n")},
             {Frame(Request(2, "workspace/executeCommand",
                            {{"command", "quillbeat.convert"}, {"arguments", {strScoreUri}}})) +
                  ShutdownAndExit(),
              1}});
        EXPECT_EQ(run.nStatus, 0) << c.strCustomFile;
        // 999 is the id of the shutdown request; its answer shows that neither attempt left the
        // server stuck.
        EXPECT_TRUE(run.Answer(999).contains("result")) << c.strCustomFile;
        const std::vector<json> published = run.Published(strScoreUri);
        ASSERT_FALSE(published.empty()) << c.strCustomFile;
        // at() throws on an empty list, so a missing warning fails the test with a clear error.
        // The warning about the file is expected before any other diagnostic.
        const json& first = published.back()["diagnostics"].at(0);
        EXPECT_EQ(first["message"],
                  "the custom MML file " + c.strCustomFile + " is not read: it " + c.szReason);
        // The score is not on the disk; its custom MML file is looked at first.
        EXPECT_EQ(run.Answer(2)["error"]["message"], first["message"]) << c.strCustomFile;
    }
    // A score that is a FIFO is not converted.
    const ServerRun run =
        RunOn(Initialize() +
              Frame(Request(2, "workspace/executeCommand",
                            {{"command", "quillbeat.convert"},
                             {"arguments", {FileUriOfPath((dir / "fifo").generic_string())}}})) +
              ShutdownAndExit());
    EXPECT_EQ(run.nStatus, 0);
    // Here the score itself is the FIFO and no custom file is set. The request gets an error, not
    // a result with a status, because the conversion never starts.
    EXPECT_EQ(run.Answer(2)["error"]["message"],
              "the score " + (dir / "fifo").string() + " is not read: it is not a regular file");
    fs::remove_all(dir);
}

}  // namespace
#endif
