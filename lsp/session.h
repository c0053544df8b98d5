// The server's state: the open documents, the settings, and the checks of the
// scores, run on a thread of their own. A change makes the check of the text
// before it obsolete: a check whose document changed meanwhile is dropped,
// not published.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "converter/core/threeml.h"
#include "lsp/position.h"
#include "service/scorefixes.h"
#include "service/scoretiming.h"

/// The settings under "quillbeat".
struct stServerSettings {
    bool bFindTempo = false;
    bool bRemoveInstruments = false;
    bool bRemoveComments = false;
    std::string strCustomMML;
    std::string strCustomMMLFile;
    /// How many diagnostics a document gets at most; 0 for all.
    std::size_t nMaxDiagnostics = 1000;
    /// Whether quillbeat.convert may write where a symbolic link (or a path)
    /// leads out of the score's folder.
    bool bAllowWritesOutsideFolder = false;
    /// Beats to a bar, for the lengths and places in time it shows.
    std::int64_t nBeatsPerBar = 4;
};

/// An open document's text at one version.
struct stDocument {
    std::string strUri;
    std::string strPath;
    bool bScore = false;
    long nVersion = 0;
    /// Grows with every change; a check is published only for the latest.
    std::uint64_t nGeneration = 0;
    /// Changed in place, on the reading thread and under the lock only.
    std::shared_ptr<std::string> pText;
};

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

class Session {
  public:
    /// Sends a notification, given as its serialised body.
    using Publish = std::function<void(const std::string& strNotification)>;

    Session(Publish publish, std::ostream& log);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    PositionEncoding Encoding() const { return encoding; }
    void SetEncoding(PositionEncoding newEncoding) { encoding = newEncoding; }
    /// Whether the client shows markdown in a hover.
    bool MarkdownHover() const { return bMarkdownHover; }
    void SetMarkdownHover(bool bMarkdown) { bMarkdownHover = bMarkdown; }

    /// Takes the "quillbeat" settings object; re-checks every open score
    /// unless they are the settings it had.
    /// Throws nlohmann::json::exception for a value of the wrong type.
    void SetSettings(const nlohmann::json& settings);
    stServerSettings Settings() const;

    void Open(const std::string& strUri, const std::string& strPath, bool bScore, long nVersion,
              std::string strText);
    /// Changes the text of an open document with `edit`; false when it is not
    /// open. What `edit` throws is thrown on; `edit` must then have left the
    /// text as it was, and the document keeps its version.
    bool Change(const std::string& strUri, long nVersion,
                const std::function<void(std::string& strText)>& edit);
    void Close(const std::string& strUri);
    /// The file at `strPath` changed on the disk: the open scores that read
    /// it as their custom MML file are checked again (none when it is open).
    void FileChanged(const std::string& strPath);
    std::optional<stDocument> Document(const std::string& strUri) const;

    /// The finished check of the document's current text; none while it is
    /// being checked, and for a document that is not an open score. (A check
    /// made here would hold up every request behind it.)
    std::shared_ptr<const stScoreCheck> CurrentCheck(const std::string& strUri);
    /// The outline of the text of generation `nGeneration` of a document, if
    /// one is kept.
    std::shared_ptr<const std::vector<ThreeML::stSectionOutline>> KeptOutline(
        const std::string& strUri, std::uint64_t nGeneration) const;
    /// The outline of a document's current text, kept until it changes.
    std::shared_ptr<const std::vector<ThreeML::stSectionOutline>> Outline(
        const std::string& strUri);

    /// The time of a document's current text: its finished check's, else one
    /// counted as written only (no conversion is run), kept until the text
    /// changes; none for a document that is not an open score.
    std::shared_ptr<const stTextTiming> Timing(const std::string& strUri);

    /// The custom MML file that the settings name for a score at `strPath`.
    std::string CustomMMLPathFor(const std::string& strScorePath) const;
    /// The conversion settings for a score at `strPath`, with the custom MML
    /// file's text from its open document or from the disk. A file on the disk
    /// is read only when it is a regular file of at most kMostCustomMMLBytes;
    /// else it counts as one that cannot be opened and `pProblem` says why.
    stCheckSettings CheckSettingsFor(const std::string& strScorePath,
                                     std::shared_ptr<const std::string>* pCustomText = nullptr,
                                     std::string* pProblem = nullptr) const;

    /// Runs `task` on a thread of its own (one task after the other), away
    /// from the thread that reads requests.
    void RunAside(std::function<void()> task);

    /// Waits until every queued check and task is done.
    void WaitIdle();
    /// Stops the checking thread; queued checks are dropped.
    void Stop();

    void Log(const std::string& strLine);
    /// Logs `strMessage` and shows it to the user (window/showMessage, an
    /// error): for what goes wrong with a notification, which has no answer.
    void ShowError(const std::string& strMessage);

  private:
    void Queue(const std::string& strUri);
    void QueueAllScores();
    /// Queues the open scores whose custom MML file is the one at `strPath`.
    void QueueScoresReading(const std::string& strPath);
    void CheckLoop();
    void AsideLoop();
    std::shared_ptr<stScoreCheck> RunCheck(const stDocument& document) const;
    void PublishCheck(const stDocument& document, const stScoreCheck& scoreCheck);

    Publish publish;
    std::ostream& log;
    std::mutex logMutex;
    PositionEncoding encoding = PositionEncoding::UTF16;
    bool bMarkdownHover = true;

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    stServerSettings settings;
    std::map<std::string, stDocument> documents;
    std::map<std::string, std::shared_ptr<const stScoreCheck>> checks;
    std::map<std::string, std::pair<std::uint64_t,
                                    std::shared_ptr<const std::vector<ThreeML::stSectionOutline>>>>
        outlines;
    std::map<std::string, std::pair<std::uint64_t, std::shared_ptr<const stTextTiming>>> timings;
    std::deque<std::string> queue;
    std::deque<std::function<void()>> tasks;
    bool bChecking = false;
    bool bRunningTask = false;
    bool bStop = false;
    std::uint64_t nNextGeneration = 1;
    std::thread checker;
    std::thread asideWorker;
};

/// The protocol's diagnostic of one placed diagnostic.
nlohmann::json DiagnosticJson(const stPlacedDiagnostic& placed, const TextPositions& positions);
/// What a published list says in place of the diagnostics it leaves out.
std::string NotShownText(std::size_t nLeftOut);
/// The protocol's diagnostics of a check's score (or custom MML file) text
/// serialised as a JSON array, the first
/// `nMost` of them (all for 0) and then, when some are left out, one of
/// severity Information at the first of them saying how many: the publishing
/// of a score with thousands of warnings builds no JSON objects for them.
/// With `strNote`, a warning about the whole file comes first.
std::string DiagnosticsText(const stCheck& check, bool bCustomFile, std::string_view svText,
                            PositionEncoding encoding, std::size_t nMost = 0,
                            const std::string& strNote = std::string());
/// Adds to a published list of diagnostics (`DiagnosticsText`) one of
/// severity Information, code "drift", at the header of each played section
/// whose converted length differs from the longest one's.
void AddDriftNotes(std::string& strDiagnostics, const ScoreTiming& timing, std::string_view svText,
                   PositionEncoding encoding, std::int64_t nBeatsPerBar);
/// The protocol's range of bytes `nOffset` to `nOffset + nLength`.
nlohmann::json RangeJson(const TextPositions& positions, std::size_t nOffset, std::size_t nLength);
