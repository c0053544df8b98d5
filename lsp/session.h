// The server's state: the open documents, the settings, and the checks of the
// scores, run on a thread of their own. A change makes the check of the text
// before it obsolete: a check whose document changed meanwhile is dropped,
// not published.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "lsp/checkscheduler.h"
#include "lsp/documentstore.h"
#include "lsp/position.h"
#include "lsp/serversettings.h"

class Session {
  public:
    /// Sends a notification, given as its serialised body.
    using Publish = std::function<void(const std::string& strNotification)>;

    Session(Publish publishNotification, std::ostream& logStream);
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
    void SetSettings(const nlohmann::json& settingsObject);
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
    void QueueAllScores();
    /// Queues the open scores whose custom MML file is the one at `strPath`.
    void QueueScoresReading(const std::string& strPath);
    /// Checks the open score at `strUri` and publishes what the check finds,
    /// unless the score changed or was closed meanwhile; on the checking
    /// thread. Unless `bAgain`, a text checked already is not checked again.
    void CheckAndPublish(const std::string& strUri, bool bAgain);
    std::shared_ptr<stScoreCheck> RunCheck(const stDocument& document) const;
    void PublishCheck(const stDocument& document, const stScoreCheck& scoreCheck);

    Publish publish;
    std::ostream& log;
    std::mutex logMutex;
    PositionEncoding encoding = PositionEncoding::UTF16;
    bool bMarkdownHover = true;

    mutable std::mutex settingsMutex;
    stServerSettings settings;
    DocumentStore documents;
    /// Last: its threads, which check the documents, stop first.
    CheckScheduler scheduler;
};
