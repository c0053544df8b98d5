// The documents, the settings and the checks, brought together.
#include "lsp/session.h"

#include "lsp/protocoljson.h"
#include "lsp/readablefile.h"
#include "lsp/uri.h"

using nlohmann::json;

// Keeps the open documents and the settings, and turns each change to them into checks of scores
// whose results are published. Opening, editing, closing, a file changed on disk and new settings
// put scores in the scheduler's queue; it calls CheckAndPublish, which checks a copy of the text
// and publishes if the result is still current. CurrentCheck, Outline and Timing answer from
// results kept for the text's generation, the latter two working them out when none is kept.
// settingsMutex guards the settings and logMutex the log. The scheduler's callback uses this
// object, so it must be stopped before the members go.
Session::Session(Publish publishNotification, std::ostream& logStream)
    : publish(std::move(publishNotification)),
      log(logStream),
      scheduler(
          [this](const std::string& strUri, bool bAgain) { CheckAndPublish(strUri, bAgain); }) {}

// RunServer has called Stop by the time it gets here, so Stop must bear a second call.
Session::~Session() {
    Stop();
}

void Session::Log(const std::string& strLine) {
    // Lines come from more than one thread; the lock keeps each of them whole.
    const std::lock_guard<std::mutex> lock(logMutex);
    log << "quillbeat-lsp: " << strLine << '\n';
    log.flush();
}

void Session::ShowError(const std::string& strMessage) {
    Log(strMessage);
    publish(ShowErrorText(strMessage));
}

void Session::SetSettings(const json& settingsObject) {
    // Read before the lock is taken: a wrong value throws here, with the old settings still in
    // force and nothing queued.
    const stServerSettings newSettings = SettingsOfJson(settingsObject);
    {
        const std::lock_guard<std::mutex> lock(settingsMutex);
        // The same settings again change no check.
        const bool bSame = SameSettings(settings, newSettings);
        settings = newSettings;
        if (bSame) return;
    }
    // Outside the lock's block, as the checks now queued take settingsMutex themselves to read the
    // new settings.
    QueueAllScores();
}

stServerSettings Session::Settings() const {
    const std::lock_guard<std::mutex> lock(settingsMutex);
    return settings;
}

void Session::Open(const std::string& strUri, const std::string& strPath, bool bScore,
                   long nVersion, std::string strText) {
    documents.Open(strUri, strPath, bScore, nVersion, std::move(strText));
    // A custom MML file's text is part of the check of the scores that read it.
    if (bScore) {
        scheduler.Queue(strUri);
    } else {
        QueueScoresReading(strPath);
    }
}

bool Session::Change(const std::string& strUri, long nVersion,
                     const std::function<void(std::string& strText)>& edit) {
    const std::optional<stDocument> changed = documents.Change(strUri, nVersion, edit);
    // The store gave no changed document: nothing is queued, and the caller learns it from the
    // false.
    if (!changed) return false;
    if (changed->bScore) {
        scheduler.Queue(strUri);
    } else {
        QueueScoresReading(changed->strPath);
    }
    return true;
}

void Session::Close(const std::string& strUri) {
    const std::optional<stDocument> closed = documents.Close(strUri);
    if (!closed) return;
    publish(NoDiagnosticsText(strUri));
    // With the custom MML file closed, the scores that read it go back to its text on the disk,
    // which may differ from what was in the editor.
    if (!closed->bScore) QueueScoresReading(closed->strPath);
}

void Session::FileChanged(const std::string& strPath) {
    // An open document's text is what the scores read, not the file's.
    if (documents.IsOpenAt(strPath)) return;
    QueueScoresReading(strPath);
}

std::optional<stDocument> Session::Document(const std::string& strUri) const {
    return documents.Find(strUri);
}

// The setting is resolved from the score's own folder, so scores in different folders may read
// different files under one relative name. An empty path means that no custom MML file is set.
std::string Session::CustomMMLPathFor(const std::string& strScorePath) const {
    const std::lock_guard<std::mutex> lock(settingsMutex);
    if (settings.strCustomMMLFile.empty()) return {};
    return ResolvedPath(FolderOf(strScorePath), settings.strCustomMMLFile);
}

stCheckSettings Session::CheckSettingsFor(const std::string& strScorePath,
                                          std::shared_ptr<const std::string>* pCustomText,
                                          std::string* pProblem) const {
    // CustomMMLPathFor locks settingsMutex itself, so it is called before the block below; inside
    // it, the same thread would lock a std::mutex twice.
    const std::string strCustomPath = CustomMMLPathFor(strScorePath);
    stCheckSettings checkSettings;
    {
        const std::lock_guard<std::mutex> lock(settingsMutex);
        checkSettings.options.bFindTempo = settings.bFindTempo;
        checkSettings.options.bRemoveInstruments = settings.bRemoveInstruments;
        // The sense turns round here: removeComments true makes bRemarks false.
        checkSettings.options.bRemarks = !settings.bRemoveComments;
        checkSettings.options.strCustomMML = settings.strCustomMML;
    }
    if (strCustomPath.empty()) return checkSettings;
    checkSettings.options.strCustomMMLFileName = strCustomPath;
    // The text of an open document comes before the file on the disk, so edits not yet saved count
    // in the check.
    std::shared_ptr<const std::string> pText = documents.TextAt(strCustomPath);
    if (pText == nullptr) {
        // Not open: as it is on the disk, or, when it cannot be read, a file
        // that cannot be opened, as on the command line.
        std::string strReason;
        std::optional<std::string> text =
            ReadBoundedFile(strCustomPath, kMostCustomMMLBytes, strReason);
        if (text) {
            pText = std::make_shared<const std::string>(std::move(*text));
        } else if (pProblem != nullptr) {
            *pProblem = "the custom MML file " + strCustomPath + " is not read: it " + strReason;
        }
    }
    // When the file could not be read, the text stays at its default and `pCustomText` receives
    // null, which PublishCheck turns into an empty text.
    if (pText != nullptr) checkSettings.strCustomMMLText = *pText;
    if (pCustomText != nullptr) *pCustomText = pText;
    return checkSettings;
}

std::shared_ptr<stScoreCheck> Session::RunCheck(const stDocument& document) const {
    auto pCheck = std::make_shared<stScoreCheck>();
    pCheck->pText = document.pText;
    pCheck->nGeneration = document.nGeneration;
    pCheck->input.settings =
        CheckSettingsFor(document.strPath, &pCheck->pCustomText, &pCheck->strCustomProblem);
    // A view into the string that pText holds: the check shares ownership of it, so the view stays
    // valid for as long as the check keeps pText.
    pCheck->input.svScore = *pCheck->pText;
    pCheck->input.strScoreName = document.strPath;
    const std::string& strCustomPath = pCheck->input.settings.options.strCustomMMLFileName;
    if (!strCustomPath.empty()) pCheck->strCustomUri = FileUriOfPath(strCustomPath);
    RunScoreCheck(*pCheck);
    return pCheck;
}

// Null when the document is not open, is not a score, or has no check kept for its present
// generation, as just after an edit.
std::shared_ptr<const stScoreCheck> Session::CurrentCheck(const std::string& strUri) {
    const std::optional<stDocument> document = Document(strUri);
    if (!document || !document->bScore) return nullptr;
    return documents.KeptCheck(strUri, document->nGeneration);
}

std::shared_ptr<const std::vector<ThreeML::stSectionOutline>> Session::KeptOutline(
    const std::string& strUri, std::uint64_t nGeneration) const {
    return documents.KeptOutline(strUri, nGeneration);
}

std::shared_ptr<const std::vector<ThreeML::stSectionOutline>> Session::Outline(
    const std::string& strUri) {
    const std::optional<stDocument> document = Document(strUri);
    if (!document || !document->bScore) return nullptr;
    // The generation is part of the lookup, so an outline made before an edit is not given for the
    // text after it.
    if (auto pKept = documents.KeptOutline(strUri, document->nGeneration)) return pKept;
    auto pOutline = std::make_shared<const std::vector<ThreeML::stSectionOutline>>(
        ThreeML::Outline(*document->pText));
    documents.KeepOutline(strUri, document->nGeneration, pOutline);
    return pOutline;
}

std::shared_ptr<const stTextTiming> Session::Timing(const std::string& strUri) {
    // A finished check has its timing already. Failing that, a timing kept for this generation is
    // used, and only then is one worked out from the text.
    if (const std::shared_ptr<const stScoreCheck> pCheck = CurrentCheck(strUri))
        return std::make_shared<const stTextTiming>(stTextTiming{pCheck->pText, pCheck->pTiming});
    const std::optional<stDocument> document = Document(strUri);
    if (!document || !document->bScore) return nullptr;
    if (auto pKept = documents.KeptTiming(strUri, document->nGeneration)) return pKept;
    // The text is copied under the lock: the document's changes in place.
    const std::optional<stDocument> copy = documents.CopyOf(strUri);
    // An edit or a close may come between the two looks at the document. The timing would then
    // belong to another text than the generation it is kept under, so none is given.
    if (!copy || copy->nGeneration != document->nGeneration) return nullptr;
    std::shared_ptr<const std::string> pText = copy->pText;
    auto pTiming = std::make_shared<const stTextTiming>(
        stTextTiming{pText, std::make_shared<const ScoreTiming>(*pText, std::string_view())});
    documents.KeepTiming(strUri, document->nGeneration, pTiming);
    return pTiming;
}

void Session::QueueScoresReading(const std::string& strPath) {
    const std::string strCustomFile = Settings().strCustomMMLFile;
    if (strCustomFile.empty()) return;
    const std::vector<std::string> scores =
        documents.Scores([&strCustomFile, &strPath](const std::string& strScorePath) {
            // The paths are compared as strings, so `strPath` must be written the way ResolvedPath
            // writes it.
            return ResolvedPath(FolderOf(strScorePath), strCustomFile) == strPath;
        });
    // `true` asks for a check although the score's own text is the same: its generation has not
    // moved, and CheckAndPublish would otherwise pass over it as checked already.
    for (const std::string& strUri : scores) scheduler.Queue(strUri, true);
}

void Session::QueueAllScores() {
    const std::vector<std::string> scores =
        documents.Scores([](const std::string&) { return true; });
    for (const std::string& strUri : scores) scheduler.Queue(strUri, true);
}

void Session::CheckAndPublish(const std::string& strUri, bool bAgain) {
    // The check's own copy of the text, which the document then changes in
    // place.
    const std::optional<stDocument> document = documents.CopyOf(strUri);
    // The document was closed while its check waited in the queue.
    if (!document) return;
    // A change that came between the start of the check before and its copy
    // of the text queued this one for a text that check has read already.
    if (!bAgain && documents.KeptCheck(strUri, document->nGeneration) != nullptr) return;
    // Say the copy is of generation 5 and an edit makes it 6 during this run: the result for 5 is
    // not published, and the edit has queued a check of its own.
    const std::shared_ptr<stScoreCheck> pCheck = RunCheck(*document);
    // A newer change or a close made this check obsolete.
    if (documents.KeepCheck(strUri, pCheck)) PublishCheck(*document, *pCheck);
}

void Session::RunAside(std::function<void()> task) {
    scheduler.RunAside(std::move(task));
}

void Session::WaitIdle() {
    scheduler.WaitIdle();
}

void Session::Stop() {
    scheduler.Stop();
}

void Session::PublishCheck(const stDocument& document, const stScoreCheck& scoreCheck) {
    const std::size_t nMost = Settings().nMaxDiagnostics;
    // The custom MML file's first, as -w gives them: a client that has the
    // score's has both.
    if (!scoreCheck.strCustomUri.empty()) {
        const std::string_view svCustom =
            scoreCheck.pCustomText ? std::string_view(*scoreCheck.pCustomText) : std::string_view();
        // Sent also when the list is empty, which clears what an earlier check showed there. No
        // version goes with it, since the text may come from the disk rather than from an open
        // document.
        publish(PublishDiagnosticsText(
            scoreCheck.strCustomUri,
            DiagnosticsText(scoreCheck.check, true, svCustom, encoding, nMost), nullptr));
    }
    // A custom MML file that could not be read is told here, as a warning at the top of the score,
    // where the user is working.
    std::string strDiagnostics = DiagnosticsText(scoreCheck.check, false, *scoreCheck.pText,
                                                 encoding, nMost, scoreCheck.strCustomProblem);
    // Added after the list was cut to nMost, so the drift notes come on top of that limit.
    if (scoreCheck.pTiming != nullptr)
        AddDriftNotes(strDiagnostics, *scoreCheck.pTiming, *scoreCheck.pText, encoding,
                      Settings().nBeatsPerBar);
    // The version is that of the copy that was checked, so a client can tell which text the places
    // refer to.
    publish(PublishDiagnosticsText(document.strUri, strDiagnostics, &document.nVersion));
}
