// A conversion request filled directly is the one the arguments make; the
// names it carries are names, whatever they look like.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "conversion/memorystore.h"
#include "frontend/driver.h"
#include "service/scorecheck.h"

namespace {

// The score mixes a tempo, an instrument, V20, a tie, a line remark and a block remark that is
// never closed, so the options on tempo, remarks and instruments each meet text they could change.
const char kScore[] =
    "[Settings]\n[Lead]\nT120 O4 L8 @3 V20\nc&d e4. f// after\n/* open\n[Bass]\nl4 <<c~2 d\n";
const char kCustom[] = "FM1=V9\nPSG1=L16\n";

struct stRun {
    int nStatus = -1;
    std::string strMsd;
    std::string strConsole;
};

stRun ByArguments(ArgV args) {
    stRun run;
    // The store is given the address of run.strMsd, so run is declared first and outlives it.
    MemoryStore files(kScore, &run.strMsd);
    files.HoldCustomMML(kCustom);
    // Carries the store alone; the options and the score's name come from the arguments.
    ConversionRequest where;
    where.pFiles = &files;
    // Goes last, so that it never comes between an option and its value, as in -ac T99. args is a
    // copy, and the caller's case stays as it was.
    args.push_back("song.3mle");
    std::ostringstream console;
    run.nStatus = RunProgram(args, console, nullptr, where);
    run.strConsole = console.str();
    return run;
}

stRun ByRequest(const stConversionOptions& options, bool bMap = false) {
    stRun run;
    MemoryStore files(kScore, &run.strMsd);
    files.HoldCustomMML(kCustom);
    // Fills by hand what RunProgram takes from the arguments, with the same score, custom file and
    // name as ByArguments; only then can the two results be compared.
    ConversionRequest request;
    request.options = options;
    request.strInputFileName = "song.3mle";
    request.bMap = bMap;
    request.pFiles = &files;
    std::ostringstream console;
    run.nStatus = RunConversion(request, console);
    run.strConsole = console.str();
    return run;
}

TEST(ConversionRequest, FilledDirectlyItIsWhatTheArgumentsAsk) {
    struct Case {
        ArgV args;
        stConversionOptions options;
    };
    // The struct is filled by position, so these parameters must keep the order of its fields: two
    // swapped bools would still compile.
    auto options = [](bool bFindTempo, bool bVerbose, bool bRemarks, bool bRemoveInstruments,
                      std::string strCustomMML, std::string strCustomMMLFileName) {
        return stConversionOptions{bFindTempo,
                                   bVerbose,
                                   bRemarks,
                                   bRemoveInstruments,
                                   std::move(strCustomMML),
                                   std::move(strCustomMMLFileName)};
    };
    // With no arguments bRemarks alone is true: -rc turns it off, while -ft, -v and -ri turn their
    // own flag on.
    const Case cases[] = {
        {{}, options(false, false, true, false, "", "")},
        {{"-ft"}, options(true, false, true, false, "", "")},
        {{"-v"}, options(false, true, true, false, "", "")},
        {{"-rc"}, options(false, false, false, false, "", "")},
        {{"-ri"}, options(false, false, true, true, "", "")},
        {{"-ac", "T99"}, options(false, false, true, false, "T99", "")},
        {{"-acf", "my.custom"}, options(false, false, true, false, "", "my.custom")},
        {{"-ft", "-rc", "-ri", "-ac", "V3", "-acf", "my.custom"},
         options(true, false, false, true, "V3", "my.custom")},
    };
    for (const Case& c : cases) {
        const stRun byArguments = ByArguments(c.args);
        const stRun byRequest = ByRequest(c.options);
        // Two failed runs could also be equal, so the first must have converted the score.
        ASSERT_EQ(byArguments.nStatus, EXIT_STATUS_OK) << byArguments.strConsole;
        EXPECT_EQ(byRequest.nStatus, byArguments.nStatus);
        EXPECT_EQ(byRequest.strMsd, byArguments.strMsd) << c.args.size();
        EXPECT_EQ(byRequest.strConsole, byArguments.strConsole) << c.args.size();
    }
    // The options change the MSD file: the comparison above can fail.
    EXPECT_NE(ByRequest(options(false, false, false, true, "", "")).strMsd, ByRequest({}).strMsd);
}

TEST(ConversionRequest, AMapTheFilesDoNotKeepIsWrittenNowhere) {
    const stRun plain = ByRequest({});
    // The map is asked of a store that was only given a place for the MSD file.
    const stRun mapped = ByRequest({}, true);
    EXPECT_EQ(mapped.nStatus, EXIT_STATUS_OK);
    EXPECT_EQ(mapped.strMsd, plain.strMsd);
}

TEST(ConversionRequest, AScoreNamedLikeAnOptionIsConvertedUnderThatName) {
    // A face's names never pass through the argument parser.
    const stCheck named = CheckScore(kScore, "song.3mle", {});
    ASSERT_EQ(named.nStatus, EXIT_STATUS_OK);
    for (const char* szName : {"-h", "-w", "-of", "-acf"}) {
        const stCheck check = CheckScore(kScore, szName, {});
        EXPECT_EQ(check.nStatus, EXIT_STATUS_OK) << szName;
        EXPECT_EQ(check.strMsd, named.strMsd) << szName;
        // Only the number is compared: the records carry the score's name, which differs here.
        EXPECT_EQ(check.diagnostics.size(), named.diagnostics.size()) << szName;
    }
}

}  // namespace
