// The check of one text of an open score: what the conversion found, with
// what it was made, and the time of the text as written and as converted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "service/scorefixes.h"
#include "service/scoretiming.h"

/// A finished check of one text of a score, and what it was made with.
struct stScoreCheck {
    std::shared_ptr<const std::string> pText;
    /// The document's generation it checked.
    std::uint64_t nGeneration = 0;
    stFixInput input;
    stCheck check;
    /// The custom MML file's URI and text, when the settings name one.
    std::string strCustomUri;
    std::shared_ptr<const std::string> pCustomText;
    /// Why the custom MML file was not read, when it was refused.
    std::string strCustomProblem;
    /// The time of `pText`, as written and as converted.
    std::shared_ptr<const ScoreTiming> pTiming;
};

/// The time of one text of a score and the text it borrows.
struct stTextTiming {
    std::shared_ptr<const std::string> pText;
    std::shared_ptr<const ScoreTiming> pTiming;
};

/// Runs the check of `scoreCheck`, whose text and input are set: sets its
/// `check` and its `pTiming`. The time as written is counted on a thread of
/// its own beside the conversion, which the time as converted then waits for.
void RunScoreCheck(stScoreCheck& scoreCheck);
