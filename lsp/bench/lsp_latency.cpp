// Latency benchmark of quillbeat-lsp (POSIX): starts the server on pipes and
// measures (1) the time from sending a change of a score to receiving its
// diagnostics, median of 20 changes, (2) the time a quillbeat/timing request
// on that score takes to be answered, from its finished check and right after
// a change (its conversion then run for it), median of 20 each, and (3) the
// time a hover takes to be answered while a large score is checked, median
// of 20.
//
//   quillbeat_lsp_latency SERVER SMALL_SCORE LARGE_SCORE
#include "lsp/bench/bench_client.h"

using namespace bench;

namespace {

json Change(const std::string& strUri, int nVersion, const std::string& strText) {
    return {{"jsonrpc", "2.0"},
            {"method", "textDocument/didChange"},
            {"params",
             {{"textDocument", {{"uri", strUri}, {"version", nVersion}}},
              {"contentChanges", json::array({{{"range",
                                                {{"start", {{"line", 0}, {"character", 0}}},
                                                 {"end", {{"line", 0}, {"character", 0}}}}},
                                               {"text", strText}}})}}}};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SERVER SMALL_SCORE LARGE_SCORE\n", argv[0]);
        return 2;
    }
    // Line buffering shows each result as soon as its line ends, also when stdout is a pipe or a
    // file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Server server(argv[1]);
    server.Send({{"jsonrpc", "2.0"},
                 {"id", 1},
                 {"method", "initialize"},
                 {"params", {{"capabilities", json::object()}}}});
    // The protocol wants the answer to initialize before the client sends more. A message without
    // an id reads as id 0 here, so notifications do not match.
    server.WaitFor([](const json& m) { return m.value("id", 0) == 1; });
    server.Send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});

    auto open = [&](const std::string& strUri, const std::string& strText) {
        server.Send(
            {{"jsonrpc", "2.0"},
             {"method", "textDocument/didOpen"},
             {"params",
              {{"textDocument",
                {{"uri", strUri}, {"languageId", "3mle"}, {"version", 1}, {"text", strText}}}}}});
    };
    // The returned test keeps copies of the URI and the version, as it outlives this call's
    // arguments. The method is compared first, so params is looked up only in messages that carry
    // diagnostics. A publishing without a version counts as -1 and matches none of the versions
    // sent.
    auto publishedFor = [](const std::string& strUri, int nVersion) {
        return [strUri, nVersion](const json& m) {
            return m.value("method", "") == "textDocument/publishDiagnostics" &&
                   m["params"]["uri"] == strUri && m["params"].value("version", -1) == nVersion;
        };
    };

    // (1) A change of the small score to its diagnostics.
    const std::string strSmall = ReadFile(argv[2]);
    const std::string strSmallUri = "file:///bench/small.3mle";
    open(strSmallUri, strSmall);
    std::size_t nDiagnostics = 0;
    {
        // Waiting for version 1 keeps the check of the opening out of the first sample. The count
        // of diagnostics is therefore that of the score as read from its file, before lines are
        // put in front of it.
        const Received first = server.WaitFor(publishedFor(strSmallUri, 1));
        nDiagnostics = first.message["params"]["diagnostics"].size();
    }
    std::vector<double> changeMs;
    // Versions 2 to 21 make the 20 samples, going on from version 1 of the open; part (2)
    // continues at 22.
    for (int nVersion = 2; nVersion <= 21; ++nVersion) {
        const Clock::time_point sent = Clock::now();
        server.Send(Change(strSmallUri, nVersion, nVersion % 2 == 0 ? "// a\n" : "// b\n"));
        // Each change waits for its own version before the next is sent. Sent in a burst, changes
        // could share one check, since CheckScheduler::Queue keeps a single entry for each URI,
        // and a version waited for might not be published.
        const Received published = server.WaitFor(publishedFor(strSmallUri, nVersion));
        changeMs.push_back(Ms(published.at - sent));
    }
    std::printf(
        "small score: %zu bytes, %zu diagnostics; change to diagnostics published: "
        "median %.1f ms, min %.1f, max %.1f (20 changes)\n",
        strSmall.size(), nDiagnostics, Median(changeMs),
        *std::min_element(changeMs.begin(), changeMs.end()),
        *std::max_element(changeMs.begin(), changeMs.end()));

    // (2) The timing of the small score.
    auto timing = [&](int nId) {
        server.Send({{"jsonrpc", "2.0"},
                     {"id", nId},
                     {"method", "quillbeat/timing"},
                     {"params",
                      {{"textDocument", {{"uri", strSmallUri}}},
                       {"position", {{"line", 40}, {"character", 3}}}}}});
        return server.WaitFor([nId](const json& m) { return m.value("id", 0) == nId; });
    };
    std::vector<double> checkedMs;
    std::vector<double> freshMs;
    std::size_t nSections = 0;
    for (int nRound = 0; nRound < 20; ++nRound) {
        Clock::time_point sent = Clock::now();
        // No check is pending here: version 21 was published before the loop, and each round ends
        // by waiting for its own version. The ids run from 50 to 69 here and from 80 to 99 below,
        // so no answer can be taken for another.
        const Received checked = timing(50 + nRound);
        checkedMs.push_back(Ms(checked.at - sent));
        nSections = checked.message["result"]["sections"].size();
        // Right after a change, before its check is done.
        const int nVersion = 22 + nRound;
        server.Send(Change(strSmallUri, nVersion, "// t\n"));
        // The clock starts again after the change is written, so the sample holds the request
        // alone, not the sending of the change.
        sent = Clock::now();
        const Received fresh = timing(80 + nRound);
        freshMs.push_back(Ms(fresh.at - sent));
        // Without this wait the next round's first request could meet a check still running and
        // would not measure the finished one.
        server.WaitFor(publishedFor(strSmallUri, nVersion));
    }
    std::printf(
        "small score: quillbeat/timing (%zu sections) from its check: median %.1f ms, max %.1f; "
        "right after a change: median %.1f ms, max %.1f (20 each)\n",
        nSections, Median(checkedMs), *std::max_element(checkedMs.begin(), checkedMs.end()),
        Median(freshMs), *std::max_element(freshMs.begin(), freshMs.end()));

    // (3) Hovers while the large score is checked.
    const std::string strLarge = ReadFile(argv[3]);
    const std::string strLargeUri = "file:///bench/large.3mle";
    // Version 1 is not waited for, so the first hover can go out while the score is still being
    // checked.
    open(strLargeUri, strLarge);
    {
        // The first outline is made on the first hover; it is kept afterwards.
        const Clock::time_point first = Clock::now();
        server.Send({{"jsonrpc", "2.0"},
                     {"id", 100},
                     {"method", "textDocument/hover"},
                     {"params",
                      {{"textDocument", {{"uri", strLargeUri}}},
                       {"position", {{"line", 5}, {"character", 0}}}}}});
        const Received answer =
            server.WaitFor([](const json& m) { return m.value("id", 0) == 100; });
        std::printf("large score: %zu bytes; first hover (the outline made): %.1f ms\n",
                    strLarge.size(), Ms(answer.at - first));
    }
    std::vector<double> hoverMs;
    std::vector<double> checkMs;
    int nVersion = 1;
    for (int nRound = 0; nRound < 20; ++nRound) {
        ++nVersion;
        const Clock::time_point changed = Clock::now();
        server.Send(Change(strLargeUri, nVersion, "// c\n"));
        // A hover at once, while the check of the change runs.
        const int nId = 200 + nRound;
        const Clock::time_point sent = Clock::now();
        server.Send({{"jsonrpc", "2.0"},
                     {"id", nId},
                     {"method", "textDocument/hover"},
                     {"params",
                      {{"textDocument", {{"uri", strLargeUri}}},
                       {"position", {{"line", 7 + nRound}, {"character", 0}}}}}});
        const Received answer =
            server.WaitFor([nId](const json& m) { return m.value("id", 0) == nId; });
        hoverMs.push_back(Ms(answer.at - sent));
        const Received published = server.WaitFor(publishedFor(strLargeUri, nVersion));
        // This time starts before the change is sent, the hover's only after it, so the two
        // medians have different starting points.
        checkMs.push_back(Ms(published.at - changed));
        // Such a round is only reported; its hover time stays in the median.
        if (answer.at > published.at)
            std::printf("  (round %d: the check ended before the hover)\n", nRound);
    }
    std::printf(
        "large score: hover answered while it is checked: median %.1f ms, max %.1f "
        "(20 hovers); its check took median %.1f ms\n",
        Median(hoverMs), *std::max_element(hoverMs.begin(), hoverMs.end()), Median(checkMs));
    // Id 2 has not been used by an earlier request. The exit notification follows only once
    // shutdown is answered, the order the protocol asks for.
    server.Send({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "shutdown"}});
    server.WaitFor([](const json& m) { return m.value("id", 0) == 2; });
    server.Send({{"jsonrpc", "2.0"}, {"method", "exit"}});
    return 0;
}
