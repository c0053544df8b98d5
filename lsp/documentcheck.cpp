// The conversion of a check and the time counted beside it.
#include "lsp/documentcheck.h"

#include <thread>

#include "util/platform/workerthread.h"

// Counts the time as written on a second thread while this one converts the score, then adds the
// converted time and publishes the result.
void RunScoreCheck(stScoreCheck& scoreCheck) {
    auto pTiming = std::make_shared<ScoreTiming>(std::string_view());
    {
        std::thread written([&pTiming, &scoreCheck]() {
            BlockSignalsInThisThread();
            *pTiming = ScoreTiming(*scoreCheck.pText);
        });
        // Joins even when CheckScore throws; destroying a joinable thread would end the program.
        struct stJoin {
            std::thread& thread;
            ~stJoin() { thread.join(); }
        } join{written};
        scoreCheck.check = CheckScore(scoreCheck.input.svScore, scoreCheck.input.strScoreName,
                                      scoreCheck.input.settings);
    }
    pTiming->CountConverted(scoreCheck.check.strMsd);
    scoreCheck.pTiming = std::move(pTiming);
}
