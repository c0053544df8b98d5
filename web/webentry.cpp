// The page's way into the program: one conversion request on in-memory files
// per call, run as the command line runs it, its outcome packed into one byte
// block for the worker; then lookups in where the MSD bytes of that run came
// from, and its proven fixes.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "conversion/diagnosticprinter.h"
#include "conversion/memorystore.h"
#include "conversion/programrun.h"
#include "converter/origins/origintable.h"
#include "service/channelmap.h"
#include "service/keeplengthfix.h"
#include "service/scorecheck.h"
#include "service/scorefixes.h"
#include "service/scoretiming.h"
#include "web/diagnosticlist.h"
#include "web/engineslots.h"
#include "web/resultwriter.h"

namespace {

// What the page's engine shares with this entry (web/engineslots.json): what
// the worker writes in each input slot before a run (the score and the custom
// MML file, their names, and the custom MML the page adds to every channel),
// the page's options, one bit each, the modes of the fixes, and the fields of
// each result, written in their order by `slots::Write`.
namespace slots = engineslots;

/// The result block of the last call, `value` written as the page reads it.
template <typename Result>
void SetResult(std::string& strResult, const Result& value) {
    ResultWriter result;
    slots::Write(result, value);
    strResult = result.TakeBytes();
}

// The sources of the MSD bytes are the converter's own numbers.
constexpr bool SameSource(slots::OriginSource page, OriginSource converter) {
    return static_cast<int>(page) == static_cast<int>(converter);
}
static_assert(SameSource(slots::ORIGIN_SOURCE_SCORE, ORIGIN_SOURCE_SCORE) &&
                  SameSource(slots::ORIGIN_SOURCE_CUSTOM_FILE, ORIGIN_SOURCE_CUSTOM_FILE) &&
                  SameSource(slots::ORIGIN_SOURCE_COMMAND_LINE, ORIGIN_SOURCE_COMMAND_LINE) &&
                  slots::ORIGIN_SOURCE_COUNT == static_cast<int>(ORIGIN_SOURCE_COMMAND_LINE) + 1,
              "web/engineslots.json numbers the sources of MSD bytes as the converter does");

struct stWebSession {
    std::string astrInputs[slots::INPUT_SLOT_COUNT];
    std::string strResult;
    /// Of the last run: its options, score and settings; where its MSD
    /// bytes came from, found when first asked for; and its check with every
    /// record, made when fixes are asked for.
    stConversionOptions options;
    std::string strScore;
    std::string strScoreName;
    stCheckSettings settings;
    std::optional<OriginTable> origins;
    std::optional<stCheck> check;
    /// The time of its score, as written and as converted.
    std::optional<ScoreTiming> timing;
    /// Its diagnostics, when it was run with -w (`bWarned`).
    DiagnosticList diagnostics;
    bool bWarned = false;
};

stWebSession& Session() {
    static stWebSession session;
    return session;
}

/// The last run's request: its options and names, the files in memory.
ConversionRequest RequestOf(const stWebSession& session, MemoryStore& files) {
    ConversionRequest request;
    request.options = session.options;
    request.strInputFileName = session.strScoreName;
    request.pFiles = &files;
    return request;
}

std::vector<slots::stFix> FixesOf(const std::vector<stFix>& fixes) {
    std::vector<slots::stFix> out;
    for (const stFix& fix : fixes) {
        out.push_back(slots::stFix{static_cast<std::uint32_t>(fix.nDiagnostic),
                                   static_cast<std::uint32_t>(fix.edit.nOffset),
                                   static_cast<std::uint32_t>(fix.edit.nLength), fix.edit.strText,
                                   fix.strTitle});
    }
    return out;
}

/// The last run's score and settings, and its check, made once.
stFixInput FixInput(stWebSession& session) {
    if (!session.check)
        session.check = CheckScore(session.strScore, session.strScoreName, session.settings);
    return stFixInput{session.strScore, session.strScoreName, session.settings};
}

/// The origins of the last run's MSD bytes: the run again, asked for them
/// (the conversion pays for them only when the page looks one up).
const OriginTable& Origins(stWebSession& session) {
    if (session.origins) return *session.origins;
    session.origins.emplace();
    std::string strMsd;
    MemoryStore files(session.strScore, &strMsd);
    if (session.settings.strCustomMMLText) files.HoldCustomMML(*session.settings.strCustomMMLText);
    ConversionRequest request = RequestOf(session, files);
    request.pOrigins = &*session.origins;
    std::ostringstream console;
    RunConversion(request, console);
    return *session.origins;
}

/// Diagnostics `nFirst` to `nFirst + nCount` of the last run (those it has;
/// none without -w), as the page lists them: the text -w writes for them and
/// its summary line (nothing without -w); each one's length of that text,
/// its file, line and column (0 and 0 for a whole file), kind, whether it is
/// an error and its text as its first line shows it; and the kinds the
/// summary line counts, with their counts.
slots::stListed ListedOf(const stWebSession& session, std::size_t nFirst, std::size_t nCount) {
    const DiagnosticList& diagnostics = session.diagnostics;
    const std::size_t nSize = session.bWarned ? diagnostics.Size() : 0;
    const std::size_t nEnd = nFirst + std::min(nCount, nSize - std::min(nFirst, nSize));
    slots::stListed listed;
    for (std::size_t nIndex = nFirst; nIndex < nEnd; ++nIndex) {
        const std::string strBlock = diagnostics.Render(nIndex, 1);
        listed.strErrors += strBlock;
        const stDiagnosticView view = diagnostics.ViewAt(nIndex);
        const bool bPlaced = view.nLine > 0;
        listed.diagnostics.push_back(slots::stDiagnostic{
            static_cast<std::uint32_t>(strBlock.size()), std::string(view.svFile),
            static_cast<std::uint32_t>(bPlaced ? view.nLine : 0),
            static_cast<std::uint32_t>(bPlaced ? view.nColumn : 0), DiagnosticKindName(view.kind),
            view.bError, ShownText(view.svText)});
    }
    if (!session.bWarned) return listed;
    listed.strErrors += diagnostics.Summary();
    const std::vector<long> counts = diagnostics.Counts();
    for (std::size_t nKind = 0; nKind < counts.size(); ++nKind) {
        if (counts[nKind] == 0) continue;
        listed.kindCounts.push_back(
            slots::stKindCount{DiagnosticKindName(static_cast<DiagnosticKind>(nKind)),
                               static_cast<std::uint32_t>(counts[nKind])});
    }
    return listed;
}

}  // namespace

extern "C" {

/// Makes input slot `nSlot` `nSize` bytes long and returns where to write them.
EMSCRIPTEN_KEEPALIVE char* QbInputBuffer(int nSlot, std::size_t nSize) {
    if (nSlot < 0 || nSlot >= slots::INPUT_SLOT_COUNT) return nullptr;
    std::string& strInput = Session().astrInputs[nSlot];
    strInput.assign(nSize, '\0');
    return strInput.data();
}

/// Runs the program with the options `nOptions` (OptionBit) on the score
/// and, if `bHasCustomMML`, the custom MML file of the input slots, named as
/// the name slots say; the added MML slot, when not empty, is the -ac text.
/// The result (Converted): the exit status, whether an MSD file was written,
/// the MSD file, the console text, the output name, how many diagnostics
/// there are, the first `nListed` (`ListedOf`), and the places of the first
/// `nPlaced`: whether it is in the custom MML file, its line, column and
/// length, and whether it is an error. Returns the exit status.
EMSCRIPTEN_KEEPALIVE int QbConvert(int nOptions, int bHasCustomMML, int nPlaced, int nListed) {
    stWebSession& session = Session();
    stConversionOptions& options = session.options;
    options = stConversionOptions();
    options.bFindTempo = (nOptions & slots::OPTION_BIT_FIND_TEMPO) != 0;
    options.bVerbose = (nOptions & slots::OPTION_BIT_VERBOSE) != 0;
    options.bRemoveInstruments = (nOptions & slots::OPTION_BIT_REMOVE_INSTRUMENTS) != 0;
    options.bRemarks = (nOptions & slots::OPTION_BIT_REMOVE_COMMENTS) == 0;
    options.strCustomMML = session.astrInputs[slots::INPUT_SLOT_ADDED_MML];
    if (bHasCustomMML != 0)
        options.strCustomMMLFileName = session.astrInputs[slots::INPUT_SLOT_CUSTOM_MML_NAME];
    session.strScoreName = session.astrInputs[slots::INPUT_SLOT_SCORE_NAME];
    session.strScore = session.astrInputs[slots::INPUT_SLOT_SCORE];
    // The checks behind the fixes print nothing: they are never verbose.
    session.settings = stCheckSettings();
    session.settings.options = options;
    session.settings.options.bVerbose = false;
    if (bHasCustomMML != 0)
        session.settings.strCustomMMLText = session.astrInputs[slots::INPUT_SLOT_CUSTOM_MML];
    session.origins.reset();
    session.check.reset();
    session.timing.reset();
    session.diagnostics = DiagnosticList();
    session.bWarned = (nOptions & slots::OPTION_BIT_WARNINGS) != 0;

    std::string strMsd;
    MemoryStore files(session.strScore, &strMsd);
    if (bHasCustomMML != 0) files.HoldCustomMML(session.astrInputs[slots::INPUT_SLOT_CUSTOM_MML]);
    ConversionRequest request = RequestOf(session, files);
    // With -w the diagnostics are kept small and rendered as the page lists
    // them: the text -w writes quotes each one's line, and a long line with
    // many changes would take more memory than a page has.
    if (session.bWarned) request.pDiagnostics = &session.diagnostics;
    std::ostringstream console;
    const int nStatus = RunConversion(request, console);

    session.timing.emplace(session.strScore, strMsd);

    // A written MSD file is never empty: it ends with the byte 26.
    slots::stConverted converted;
    converted.nStatus = static_cast<std::uint32_t>(nStatus);
    converted.bMsdWritten = !strMsd.empty();
    converted.strMsd = std::move(strMsd);
    converted.strConsole = console.str();
    converted.strOutputName = request.MsdFileName();
    converted.nDiagnosticCount = static_cast<std::uint32_t>(session.diagnostics.Size());
    converted.listed = ListedOf(session, 0, static_cast<std::size_t>(std::max(nListed, 0)));
    const std::size_t nPlaces =
        std::min(session.diagnostics.Size(), static_cast<std::size_t>(std::max(nPlaced, 0)));
    for (std::size_t nIndex = 0; nIndex < nPlaces; ++nIndex) {
        const DiagnosticList::stPlace place =
            session.diagnostics.PlaceOf(nIndex, session.settings.options.strCustomMMLFileName);
        converted.places.push_back(
            slots::stPlace{place.bInFile, static_cast<std::uint32_t>(place.nLine),
                           static_cast<std::uint32_t>(place.nColumn),
                           static_cast<std::uint32_t>(place.nLength), place.bError});
    }
    SetResult(session.strResult, converted);
    return nStatus;
}

/// Diagnostics `nFirst` to `nFirst + nCount` of the last run. The result
/// (Listed): them as `ListedOf` gives them.
EMSCRIPTEN_KEEPALIVE void QbDiagnostics(std::size_t nFirst, std::size_t nCount) {
    stWebSession& session = Session();
    SetResult(session.strResult, ListedOf(session, nFirst, nCount));
}

/// Where byte `nColumn` of MSD line `nLine` (both from 1) of the last run
/// came from. The result (Origin): whether it came from a source, the source
/// (0 the score, 1 the custom MML file, 2 the -ac text), its line and column.
EMSCRIPTEN_KEEPALIVE void QbOriginAt(std::size_t nLine, std::size_t nColumn) {
    stWebSession& session = Session();
    const std::optional<stOrigin> origin = Origins(session).At(nLine, nColumn);
    slots::stOrigin found;
    if (origin) {
        found = slots::stOrigin{true, static_cast<std::uint32_t>(origin->source),
                                static_cast<std::uint32_t>(origin->nLine),
                                static_cast<std::uint32_t>(origin->nColumn)};
    }
    SetResult(session.strResult, found);
}

/// The MSD bytes of the last run that came from columns `nFirstColumn` to
/// `nLastColumn` of line `nLine` of `nSource`. The result (OriginRun[]): each
/// run's MSD line, column and length.
EMSCRIPTEN_KEEPALIVE void QbOriginsFrom(int nSource, long nLine, std::size_t nFirstColumn,
                                        std::size_t nLastColumn) {
    stWebSession& session = Session();
    const std::vector<stOriginRun> runs =
        Origins(session).From(static_cast<OriginSource>(nSource), nLine, nFirstColumn, nLastColumn);
    std::vector<slots::stOriginRun> out;
    for (const stOriginRun& run : runs) {
        out.push_back(slots::stOriginRun{static_cast<std::uint32_t>(run.nMsdLine),
                                         static_cast<std::uint32_t>(run.nMsdColumn),
                                         static_cast<std::uint32_t>(run.nLength)});
    }
    SetResult(session.strResult, out);
}

/// The proven fixes of the last run's score, by `nMode`: 1, every one that
/// can be made at once; 2, the fix of every diagnostic that keeps the length
/// of the notes it joins (each proven on its own); else those of the
/// diagnostics that meet bytes `nFrom` to `nTo`. The result (Fix[]): each
/// one's diagnostic, offset, length, new text and title.
EMSCRIPTEN_KEEPALIVE void QbFixes(int nMode, std::size_t nFrom, std::size_t nTo) {
    stWebSession& session = Session();
    const stFixInput input = FixInput(session);
    std::vector<stFix> fixes;
    if (nMode == slots::FIX_MODE_ALL) {
        fixes = FixAll(input, *session.check);
    } else if (nMode == slots::FIX_MODE_KEEP_LENGTH) {
        for (std::size_t nIndex = 0; nIndex < session.check->diagnostics.size(); ++nIndex) {
            if (std::optional<stFix> fix = ProvenKeepLengthFix(input, *session.check, nIndex))
                fixes.push_back(*fix);
        }
    } else {
        fixes = ProvenFixesIn(input, *session.check, nFrom, nTo);
    }
    SetResult(session.strResult, FixesOf(fixes));
}

/// The channel map of the last run's score. The result (ChannelMap): the
/// sections, each one's name, content key, header line, header column and
/// header length; the channels, each one's name and the index of the section
/// that plays it (its count of sections when none does); the index of each
/// section no channel plays.
EMSCRIPTEN_KEEPALIVE void QbChannelMap() {
    stWebSession& session = Session();
    const stChannelMap map = ScoreChannelMap(session.strScore);
    slots::stChannelMap out;
    for (const ThreeML::stSectionOutline& section : map.sections) {
        out.sections.push_back(slots::stSection{section.strName, section.strContentKey,
                                                static_cast<std::uint32_t>(section.nHeaderLine),
                                                static_cast<std::uint32_t>(section.nHeaderColumn),
                                                static_cast<std::uint32_t>(section.nHeaderLength)});
    }
    for (const stChannelMap::stChannel& channel : map.channels) {
        out.channels.push_back(slots::stChannel{
            channel.strChannel,
            static_cast<std::uint32_t>(channel.nSection < 0 ? static_cast<int>(map.sections.size())
                                                            : channel.nSection)});
    }
    for (const int nSection : map.unplayed)
        out.unplayed.push_back(static_cast<std::uint32_t>(nSection));
    SetResult(session.strResult, out);
}

/// The time of the last run's score with `nBeatsPerBar` (1 or more) beats
/// to a bar. The result (Timing): the channel sections, each one's name,
/// header line (from 1), length as written and as converted in beats ("N/D";
/// empty when not known, or not played), and the two in words; then the
/// drift notes, each one's section (its index in that list) and text.
EMSCRIPTEN_KEEPALIVE void QbTiming(int nBeatsPerBar) {
    stWebSession& session = Session();
    const std::int64_t nPerBar = std::max(nBeatsPerBar, 1);
    const std::vector<stSectionTiming> empty;
    const auto& sections = session.timing ? session.timing->Sections() : empty;
    slots::stTiming out;
    for (const stSectionTiming& timing : sections) {
        const ThreeML::stSectionOutline& section = session.timing->Outline()[timing.nSection];
        out.sections.push_back(slots::stSectionTiming{
            section.strName, static_cast<std::uint32_t>(section.nHeaderLine),
            timing.written ? timing.written->Text() : std::string(),
            timing.converted ? timing.converted->Text() : std::string(),
            timing.written ? LengthWords(*timing.written, nPerBar) : std::string(),
            timing.converted ? LengthWords(*timing.converted, nPerBar) : std::string()});
    }
    const std::vector<stDrift> drifts =
        session.timing ? session.timing->Drifts() : std::vector<stDrift>();
    for (const stDrift& drift : drifts) {
        out.drifts.push_back(slots::stDrift{static_cast<std::uint32_t>(drift.nTiming),
                                            session.timing->DriftText(drift, nPerBar)});
    }
    SetResult(session.strResult, out);
}

/// The time as written at byte `nOffset` of the last run's score, with
/// `nBeatsPerBar` beats to a bar. The result (TimeAt): whether it is known,
/// the bar, the beat ("N/D", from 1) and the two in words ("bar 12, beat 3").
EMSCRIPTEN_KEEPALIVE void QbTimeAt(std::size_t nOffset, int nBeatsPerBar) {
    stWebSession& session = Session();
    const std::optional<Fraction> at =
        session.timing ? session.timing->At(nOffset) : std::optional<Fraction>();
    stBarBeat place;
    if (at) place = BarBeatOf(*at, std::max(nBeatsPerBar, 1));
    SetResult(session.strResult,
              slots::stTimeAt{at.has_value(), static_cast<std::uint32_t>(place.nBar),
                              place.beat.Text(), at ? BarBeatWords(place) : std::string()});
}

EMSCRIPTEN_KEEPALIVE const char* QbResultData() {
    return Session().strResult.data();
}

EMSCRIPTEN_KEEPALIVE std::size_t QbResultSize() {
    return Session().strResult.size();
}

}  // extern "C"
