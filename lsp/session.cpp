// Documents, settings and the checking thread.
#include "lsp/session.h"

#include <algorithm>

#include "lsp/readablefile.h"
#include "lsp/uri.h"
#include "util/bytesource.h"
#include "util/platform/workerthread.h"

using nlohmann::json;

Session::Session(Publish publish, std::ostream& log) : publish(std::move(publish)), log(log) {
    checker = std::thread([this]() {
        BlockSignalsInThisThread();
        CheckLoop();
    });
    asideWorker = std::thread([this]() {
        BlockSignalsInThisThread();
        AsideLoop();
    });
}

Session::~Session() {
    Stop();
}

void Session::Log(const std::string& strLine) {
    const std::lock_guard<std::mutex> lock(logMutex);
    log << "quillbeat-lsp: " << strLine << '\n';
    log.flush();
}

void Session::ShowError(const std::string& strMessage) {
    Log(strMessage);
    publish(json{{"jsonrpc", "2.0"},
                 {"method", "window/showMessage"},
                 {"params", {{"type", 1}, {"message", strMessage}}}}
                .dump(-1, ' ', false, json::error_handler_t::replace));
}

void Session::SetSettings(const json& object) {
    stServerSettings newSettings;
    // Some clients send an empty table as an empty array.
    const bool bEmpty = object.is_null() || (object.is_array() && object.empty());
    if (!bEmpty) {
        if (!object.is_object())
            throw json::type_error::create(302, "settings must be an object", nullptr);
        auto take = [&object](const char* szKey, auto& value) {
            const auto itValue = object.find(szKey);
            if (itValue != object.end() && !itValue->is_null()) itValue->get_to(value);
        };
        take("findTempo", newSettings.bFindTempo);
        take("removeInstruments", newSettings.bRemoveInstruments);
        take("removeComments", newSettings.bRemoveComments);
        take("customMML", newSettings.strCustomMML);
        take("customMMLFile", newSettings.strCustomMMLFile);
        take("allowWritesOutsideFolder", newSettings.bAllowWritesOutsideFolder);
        const auto itMost = object.find("maxDiagnostics");
        if (itMost != object.end() && !itMost->is_null()) {
            if (!itMost->is_number_unsigned())
                throw json::type_error::create(302, "maxDiagnostics must be 0 or more", nullptr);
            newSettings.nMaxDiagnostics = itMost->get<std::size_t>();
        }
        const auto itBeats = object.find("beatsPerBar");
        if (itBeats != object.end() && !itBeats->is_null()) {
            constexpr std::uint64_t kMostBeats = 1000;
            if (!itBeats->is_number_unsigned() || itBeats->get<std::uint64_t>() == 0 ||
                itBeats->get<std::uint64_t>() > kMostBeats)
                throw json::type_error::create(302, "beatsPerBar must be 1 to 1000", nullptr);
            newSettings.nBeatsPerBar = itBeats->get<std::int64_t>();
        }
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const stServerSettings& old = settings;
        // The same settings again change no check.
        const bool bSame = old.bFindTempo == newSettings.bFindTempo &&
                           old.bRemoveInstruments == newSettings.bRemoveInstruments &&
                           old.bRemoveComments == newSettings.bRemoveComments &&
                           old.strCustomMML == newSettings.strCustomMML &&
                           old.strCustomMMLFile == newSettings.strCustomMMLFile &&
                           old.nMaxDiagnostics == newSettings.nMaxDiagnostics &&
                           old.bAllowWritesOutsideFolder == newSettings.bAllowWritesOutsideFolder;
        settings = newSettings;
        if (bSame) return;
    }
    QueueAllScores();
}

stServerSettings Session::Settings() const {
    const std::lock_guard<std::mutex> lock(mutex);
    return settings;
}

void Session::Open(const std::string& strUri, const std::string& strPath, bool bScore,
                   long nVersion, std::string strText) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stDocument& document = documents[strUri];
        document.strUri = strUri;
        document.strPath = strPath;
        document.bScore = bScore;
        document.nVersion = nVersion;
        document.nGeneration = nNextGeneration++;
        document.pText = std::make_shared<std::string>(std::move(strText));
    }
    // A custom MML file's text is part of the check of the scores that read it.
    if (bScore) {
        Queue(strUri);
    } else {
        QueueScoresReading(strPath);
    }
}

bool Session::Change(const std::string& strUri, long nVersion,
                     const std::function<void(std::string& strText)>& edit) {
    bool bScore = false;
    std::string strPath;
    std::exception_ptr problem;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto itDocument = documents.find(strUri);
        if (itDocument == documents.end()) return false;
        stDocument& document = itDocument->second;
        // The text is the document's alone (a check works on a copy), and
        // only this thread changes it: it is changed in place, not copied.
        // A change that fails has left the text as it was: the document
        // stays at its version.
        try {
            edit(*document.pText);
        } catch (...) {
            problem = std::current_exception();
        }
        if (!problem) {
            document.nVersion = nVersion;
            document.nGeneration = nNextGeneration++;
        }
        bScore = document.bScore;
        strPath = document.strPath;
    }
    if (problem) std::rethrow_exception(problem);
    if (bScore) {
        Queue(strUri);
    } else {
        QueueScoresReading(strPath);
    }
    return true;
}

void Session::Close(const std::string& strUri) {
    bool bScore = false;
    std::string strPath;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto itDocument = documents.find(strUri);
        if (itDocument == documents.end()) return;
        bScore = itDocument->second.bScore;
        strPath = itDocument->second.strPath;
        documents.erase(itDocument);
        checks.erase(strUri);
        outlines.erase(strUri);
        timings.erase(strUri);
    }
    publish(json{{"jsonrpc", "2.0"},
                 {"method", "textDocument/publishDiagnostics"},
                 {"params", {{"uri", strUri}, {"diagnostics", json::array()}}}}
                .dump(-1, ' ', false, json::error_handler_t::replace));
    if (!bScore) QueueScoresReading(strPath);
}

void Session::FileChanged(const std::string& strPath) {
    {
        // An open document's text is what the scores read, not the file's.
        const std::lock_guard<std::mutex> lock(mutex);
        for (const auto& itDocument : documents) {
            if (itDocument.second.strPath == strPath) return;
        }
    }
    QueueScoresReading(strPath);
}

std::optional<stDocument> Session::Document(const std::string& strUri) const {
    const std::lock_guard<std::mutex> lock(mutex);
    const auto itDocument = documents.find(strUri);
    if (itDocument == documents.end()) return std::nullopt;
    return itDocument->second;
}

std::string Session::CustomMMLPathFor(const std::string& strScorePath) const {
    const std::lock_guard<std::mutex> lock(mutex);
    if (settings.strCustomMMLFile.empty()) return {};
    return ResolvedPath(FolderOf(strScorePath), settings.strCustomMMLFile);
}

stCheckSettings Session::CheckSettingsFor(const std::string& strScorePath,
                                          std::shared_ptr<const std::string>* pCustomText,
                                          std::string* pProblem) const {
    const std::string strCustomPath = CustomMMLPathFor(strScorePath);
    stCheckSettings checkSettings;
    std::shared_ptr<const std::string> pText;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        checkSettings.options.bFindTempo = settings.bFindTempo;
        checkSettings.options.bRemoveInstruments = settings.bRemoveInstruments;
        checkSettings.options.bRemarks = !settings.bRemoveComments;
        checkSettings.options.strCustomMML = settings.strCustomMML;
        if (!strCustomPath.empty()) {
            for (const auto& itDocument : documents) {
                // A copy: the open document's text changes in place.
                if (itDocument.second.strPath == strCustomPath)
                    pText = std::make_shared<const std::string>(*itDocument.second.pText);
            }
        }
    }
    if (strCustomPath.empty()) return checkSettings;
    checkSettings.options.strCustomMMLFileName = strCustomPath;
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
    pCheck->input.svScore = *pCheck->pText;
    pCheck->input.strScoreName = document.strPath;
    const std::string& strCustomPath = pCheck->input.settings.options.strCustomMMLFileName;
    if (!strCustomPath.empty()) pCheck->strCustomUri = FileUriOfPath(strCustomPath);
    // The time as written is counted beside the conversion, which the time
    // as converted then waits for.
    auto pTiming = std::make_shared<ScoreTiming>(std::string_view());
    {
        std::thread written([&pTiming, &pCheck]() {
            BlockSignalsInThisThread();
            *pTiming = ScoreTiming(*pCheck->pText);
        });
        struct stJoin {
            std::thread& thread;
            ~stJoin() { thread.join(); }
        } join{written};
        pCheck->check =
            CheckScore(pCheck->input.svScore, pCheck->input.strScoreName, pCheck->input.settings);
    }
    pTiming->CountConverted(pCheck->check.strMsd);
    pCheck->pTiming = std::move(pTiming);
    return pCheck;
}

std::shared_ptr<const stScoreCheck> Session::CurrentCheck(const std::string& strUri) {
    const std::optional<stDocument> document = Document(strUri);
    if (!document || !document->bScore) return nullptr;
    const std::lock_guard<std::mutex> lock(mutex);
    const auto itCheck = checks.find(strUri);
    if (itCheck != checks.end() && itCheck->second->nGeneration == document->nGeneration)
        return itCheck->second;
    return nullptr;
}

std::shared_ptr<const std::vector<ThreeML::stSectionOutline>> Session::KeptOutline(
    const std::string& strUri, std::uint64_t nGeneration) const {
    const std::lock_guard<std::mutex> lock(mutex);
    const auto itOutline = outlines.find(strUri);
    if (itOutline == outlines.end() || itOutline->second.first != nGeneration) return nullptr;
    return itOutline->second.second;
}

std::shared_ptr<const std::vector<ThreeML::stSectionOutline>> Session::Outline(
    const std::string& strUri) {
    const std::optional<stDocument> document = Document(strUri);
    if (!document || !document->bScore) return nullptr;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto itOutline = outlines.find(strUri);
        if (itOutline != outlines.end() && itOutline->second.first == document->nGeneration)
            return itOutline->second.second;
    }
    auto pOutline = std::make_shared<const std::vector<ThreeML::stSectionOutline>>(
        ThreeML::Outline(*document->pText));
    const std::lock_guard<std::mutex> lock(mutex);
    const auto itDocument = documents.find(strUri);
    if (itDocument != documents.end() && itDocument->second.nGeneration == document->nGeneration)
        outlines[strUri] = {document->nGeneration, pOutline};
    return pOutline;
}

std::shared_ptr<const stTextTiming> Session::Timing(const std::string& strUri) {
    if (const std::shared_ptr<const stScoreCheck> pCheck = CurrentCheck(strUri))
        return std::make_shared<const stTextTiming>(stTextTiming{pCheck->pText, pCheck->pTiming});
    const std::optional<stDocument> document = Document(strUri);
    if (!document || !document->bScore) return nullptr;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto itTiming = timings.find(strUri);
        if (itTiming != timings.end() && itTiming->second.first == document->nGeneration)
            return itTiming->second.second;
    }
    // The text is copied under the lock: the document's changes in place.
    std::shared_ptr<const std::string> pText;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto itDocument = documents.find(strUri);
        if (itDocument == documents.end() ||
            itDocument->second.nGeneration != document->nGeneration)
            return nullptr;
        pText = std::make_shared<const std::string>(*itDocument->second.pText);
    }
    auto pTiming = std::make_shared<const stTextTiming>(
        stTextTiming{pText, std::make_shared<const ScoreTiming>(*pText, std::string_view())});
    const std::lock_guard<std::mutex> lock(mutex);
    const auto itDocument = documents.find(strUri);
    if (itDocument != documents.end() && itDocument->second.nGeneration == document->nGeneration)
        timings[strUri] = {document->nGeneration, pTiming};
    return pTiming;
}

void Session::Queue(const std::string& strUri) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (bStop) return;
        for (const std::string& strQueued : queue) {
            if (strQueued == strUri) return;
        }
        queue.push_back(strUri);
    }
    wake.notify_all();
}

void Session::QueueScoresReading(const std::string& strPath) {
    std::vector<std::string> scores;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (settings.strCustomMMLFile.empty()) return;
        for (const auto& itDocument : documents) {
            const stDocument& document = itDocument.second;
            if (document.bScore &&
                ResolvedPath(FolderOf(document.strPath), settings.strCustomMMLFile) == strPath)
                scores.push_back(itDocument.first);
        }
    }
    for (const std::string& strUri : scores) Queue(strUri);
}

void Session::QueueAllScores() {
    std::vector<std::string> scores;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        for (const auto& itDocument : documents) {
            if (itDocument.second.bScore) scores.push_back(itDocument.first);
        }
    }
    for (const std::string& strUri : scores) Queue(strUri);
}

void Session::CheckLoop() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        if (queue.empty()) idle.notify_all();
        wake.wait(lock, [this]() { return bStop || !queue.empty(); });
        if (bStop) break;
        const std::string strUri = queue.front();
        queue.pop_front();
        const auto itDocument = documents.find(strUri);
        if (itDocument == documents.end()) continue;
        // The check's own copy of the text, which the document then changes
        // in place.
        stDocument document = itDocument->second;
        document.pText = std::make_shared<std::string>(*document.pText);
        bChecking = true;
        lock.unlock();
        const std::shared_ptr<stScoreCheck> pCheck = RunCheck(document);
        lock.lock();
        bChecking = false;
        const auto itNow = documents.find(strUri);
        // A newer change or a close made this check obsolete.
        const bool bCurrent =
            itNow != documents.end() && itNow->second.nGeneration == document.nGeneration;
        if (bCurrent) {
            checks[strUri] = pCheck;
            lock.unlock();
            PublishCheck(document, *pCheck);
            lock.lock();
        }
    }
    idle.notify_all();
}

void Session::RunAside(std::function<void()> task) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (bStop) return;
        tasks.push_back(std::move(task));
    }
    wake.notify_all();
}

void Session::AsideLoop() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this]() { return bStop || !tasks.empty(); });
        if (bStop) break;
        std::function<void()> task = std::move(tasks.front());
        tasks.pop_front();
        bRunningTask = true;
        lock.unlock();
        task();
        lock.lock();
        bRunningTask = false;
        if (tasks.empty()) idle.notify_all();
    }
    idle.notify_all();
}

void Session::WaitIdle() {
    std::unique_lock<std::mutex> lock(mutex);
    idle.wait(lock, [this]() {
        return bStop || (queue.empty() && !bChecking && tasks.empty() && !bRunningTask);
    });
}

void Session::Stop() {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (bStop && !checker.joinable()) return;
        bStop = true;
        queue.clear();
        tasks.clear();
    }
    wake.notify_all();
    if (checker.joinable()) checker.join();
    if (asideWorker.joinable()) asideWorker.join();
}

namespace {

std::string PublishText(const std::string& strUri, const std::string& strDiagnostics,
                        const long* pVersion) {
    std::string strText = R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics",)";
    strText += R"("params":{"diagnostics":)";
    strText += strDiagnostics;
    strText += R"(,"uri":)";
    strText += json(strUri).dump(-1, ' ', false, json::error_handler_t::replace);
    if (pVersion != nullptr) strText += R"(,"version":)" + std::to_string(*pVersion);
    strText += "}}";
    return strText;
}

void AppendPosition(std::string& strText, const stPosition& position) {
    strText += R"({"character":)";
    strText += std::to_string(position.nCharacter);
    strText += R"(,"line":)";
    strText += std::to_string(position.nLine);
    strText += '}';
}

}  // namespace

void Session::PublishCheck(const stDocument& document, const stScoreCheck& scoreCheck) {
    const std::size_t nMost = Settings().nMaxDiagnostics;
    // The custom MML file's first, as -w gives them: a client that has the
    // score's has both.
    if (!scoreCheck.strCustomUri.empty()) {
        const std::string_view svCustom =
            scoreCheck.pCustomText ? std::string_view(*scoreCheck.pCustomText) : std::string_view();
        publish(PublishText(scoreCheck.strCustomUri,
                            DiagnosticsText(scoreCheck.check, true, svCustom, encoding, nMost),
                            nullptr));
    }
    std::string strDiagnostics = DiagnosticsText(scoreCheck.check, false, *scoreCheck.pText,
                                                 encoding, nMost, scoreCheck.strCustomProblem);
    if (scoreCheck.pTiming != nullptr)
        AddDriftNotes(strDiagnostics, *scoreCheck.pTiming, *scoreCheck.pText, encoding,
                      Settings().nBeatsPerBar);
    publish(PublishText(document.strUri, strDiagnostics, &document.nVersion));
}

namespace {

void AppendDiagnostic(std::string& strText, const TextPositions& positions, std::size_t nOffset,
                      std::size_t nLength, const char* szCode, const std::string& strMessage,
                      char chSeverity) {
    if (strText.size() > 1) strText += ',';
    if (szCode != nullptr) {
        strText += R"({"code":")";
        strText += szCode;
        strText += R"(","message":)";
    } else {
        strText += R"({"message":)";
    }
    strText += json(strMessage).dump(-1, ' ', false, json::error_handler_t::replace);
    // The start first: positions are counted on along a line.
    const stPosition start = positions.ToPosition(nOffset);
    strText += R"(,"range":{"end":)";
    AppendPosition(strText, positions.ToPosition(nOffset + nLength));
    strText += R"(,"start":)";
    AppendPosition(strText, start);
    strText += R"(},"severity":)";
    strText += chSeverity;
    strText += R"(,"source":"quillbeat"})";
}

}  // namespace

std::string NotShownText(std::size_t nLeftOut) {
    return std::to_string(nLeftOut) + " more changes are not shown; quillbeat -w lists them all";
}

std::string DiagnosticsText(const stCheck& check, bool bCustomFile, std::string_view svText,
                            PositionEncoding encoding, std::size_t nMost,
                            const std::string& strNote) {
    // The lines are counted only up to the last place published: the first
    // nMost and the one after them (to the end of its line, so that every
    // line up to there ends as in the whole text).
    std::size_t nLast = 0;
    std::size_t nTaken = 0;
    for (const stPlacedDiagnostic& placed : check.diagnostics) {
        if (placed.bInCustomFile != bCustomFile) continue;
        nLast = std::max(nLast, placed.nOffset + placed.nLength);
        if (nMost != 0 && ++nTaken > nMost) break;
    }
    const std::size_t nLineEnd = svText.find('\n', nLast);
    const TextPositions positions(
        svText.substr(0, nLineEnd == std::string_view::npos ? svText.size() : nLineEnd + 1),
        encoding);
    std::string strText = "[";
    if (!strNote.empty()) AppendDiagnostic(strText, positions, 0, 0, "custom", strNote, '2');
    std::size_t nShown = 0;
    std::size_t nLeftOut = 0;
    const stPlacedDiagnostic* pFirstLeftOut = nullptr;
    for (const stPlacedDiagnostic& placed : check.diagnostics) {
        if (placed.bInCustomFile != bCustomFile) continue;
        if (nMost != 0 && nShown == nMost) {
            if (pFirstLeftOut == nullptr) pFirstLeftOut = &placed;
            ++nLeftOut;
            continue;
        }
        ++nShown;
        AppendDiagnostic(strText, positions, placed.nOffset, placed.nLength,
                         DiagnosticKindName(placed.record.kind), placed.record.Text(),
                         placed.record.bError ? '1' : '2');
    }
    if (pFirstLeftOut != nullptr)
        AppendDiagnostic(strText, positions, pFirstLeftOut->nOffset, pFirstLeftOut->nLength,
                         nullptr, NotShownText(nLeftOut), '3');
    strText += ']';
    return strText;
}

void AddDriftNotes(std::string& strDiagnostics, const ScoreTiming& timing, std::string_view svText,
                   PositionEncoding encoding, std::int64_t nBeatsPerBar) {
    const std::vector<stDrift> drifts = timing.Drifts();
    if (drifts.empty()) return;
    // The lines are counted up to the last header noted.
    std::size_t nLast = 0;
    for (const stDrift& drift : drifts)
        nLast = std::max(nLast, timing.HeaderOffset(timing.Sections()[drift.nTiming].nSection));
    const std::size_t nLineEnd = svText.find('\n', nLast);
    const TextPositions positions(
        svText.substr(0, nLineEnd == std::string_view::npos ? svText.size() : nLineEnd + 1),
        encoding);
    strDiagnostics.pop_back();  // the closing bracket
    for (const stDrift& drift : drifts) {
        const std::size_t nSection = timing.Sections()[drift.nTiming].nSection;
        const std::size_t nHeader = timing.HeaderOffset(nSection);
        AppendDiagnostic(strDiagnostics, positions, nHeader,
                         static_cast<std::size_t>(timing.Outline()[nSection].nHeaderLength),
                         "drift", timing.DriftText(drift, nBeatsPerBar), '3');
    }
    strDiagnostics += ']';
}

json RangeJson(const TextPositions& positions, std::size_t nOffset, std::size_t nLength) {
    const stPosition start = positions.ToPosition(nOffset);
    const stPosition end = positions.ToPosition(nOffset + nLength);
    return json{{"start", {{"line", start.nLine}, {"character", start.nCharacter}}},
                {"end", {{"line", end.nLine}, {"character", end.nCharacter}}}};
}

json DiagnosticJson(const stPlacedDiagnostic& placed, const TextPositions& positions) {
    return json{{"range", RangeJson(positions, placed.nOffset, placed.nLength)},
                {"severity", placed.record.bError ? 1 : 2},
                {"code", DiagnosticKindName(placed.record.kind)},
                {"source", "quillbeat"},
                {"message", placed.record.Text()}};
}
