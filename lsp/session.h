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

#include "converter/threeml.h"
#include "lsp/position.h"
#include "service/scorefixes.h"

/// The settings under "quillbeat".
struct stServerSettings {
    bool bFindTempo = false;
    bool bRemoveInstruments = false;
    bool bRemoveComments = false;
    std::string strCustomMML;
    std::string strCustomMMLFile;
};

/// An open document's text at one version.
struct stDocument {
    std::string strUri;
    std::string strPath;
    bool bScore = false;
    long nVersion = 0;
    /// Grows with every change; a check is published only for the latest.
    std::uint64_t nGeneration = 0;
    std::shared_ptr<const std::string> pText;
};

/// A finished check of one text of a score, and what it was made with.
struct stScoreCheck {
    std::shared_ptr<const std::string> pText;
    stFixInput input;
    stCheck check;
    /// The custom MML file's URI and text, when the settings name one.
    std::string strCustomUri;
    std::shared_ptr<const std::string> pCustomText;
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

    /// Takes the "quillbeat" settings object; re-checks every open score.
    /// Throws nlohmann::json::exception for a value of the wrong type.
    void SetSettings(const nlohmann::json& settings);
    stServerSettings Settings() const;

    void Open(const std::string& strUri, const std::string& strPath, bool bScore, long nVersion,
              std::string strText);
    /// Replaces the text of an open document; false when it is not open.
    bool Change(const std::string& strUri, long nVersion, std::string strText);
    void Close(const std::string& strUri);
    std::optional<stDocument> Document(const std::string& strUri) const;

    /// A check of the document's current text: the latest finished one when
    /// it is of that text, else one made now. None for a document that is not
    /// an open score.
    std::shared_ptr<const stScoreCheck> CurrentCheck(const std::string& strUri);
    /// The outline of a document's current text, kept until it changes.
    std::shared_ptr<const std::vector<ThreeML::stSectionOutline>> Outline(
        const std::string& strUri);

    /// The custom MML file that the settings name for a score at `strPath`.
    std::string CustomMMLPathFor(const std::string& strScorePath) const;
    /// The conversion settings for a score at `strPath`, with the custom MML
    /// file's text from its open document or from the disk.
    stCheckSettings CheckSettingsFor(
        const std::string& strScorePath,
        std::shared_ptr<const std::string>* pCustomText = nullptr) const;

    /// Waits until every queued check is done.
    void WaitIdle();
    /// Stops the checking thread; queued checks are dropped.
    void Stop();

    void Log(const std::string& strLine);

  private:
    void Queue(const std::string& strUri);
    void QueueAllScores();
    void CheckLoop();
    std::shared_ptr<stScoreCheck> RunCheck(const stDocument& document) const;
    void PublishCheck(const stDocument& document, const stScoreCheck& scoreCheck);

    Publish publish;
    std::ostream& log;
    std::mutex logMutex;
    PositionEncoding encoding = PositionEncoding::UTF16;

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    stServerSettings settings;
    std::map<std::string, stDocument> documents;
    std::map<std::string, std::shared_ptr<const stScoreCheck>> checks;
    std::map<std::string, std::pair<std::uint64_t,
                                    std::shared_ptr<const std::vector<ThreeML::stSectionOutline>>>>
        outlines;
    std::deque<std::string> queue;
    bool bChecking = false;
    bool bStop = false;
    std::uint64_t nNextGeneration = 1;
    std::thread checker;
};

/// The protocol's diagnostics of a check's score (or custom MML file) text.
nlohmann::json DiagnosticsJson(const stCheck& check, bool bCustomFile, std::string_view svText,
                               PositionEncoding encoding);
/// The same diagnostics serialised as a JSON array: the publishing of a
/// score with thousands of warnings builds no JSON objects for them.
std::string DiagnosticsText(const stCheck& check, bool bCustomFile, std::string_view svText,
                            PositionEncoding encoding);
/// The protocol's range of bytes `nOffset` to `nOffset + nLength`.
nlohmann::json RangeJson(const TextPositions& positions, std::size_t nOffset, std::size_t nLength);
