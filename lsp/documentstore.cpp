// The open documents and what is kept of their texts.
#include "lsp/documentstore.h"

#include <exception>

// Keeps the open documents by URI under one mutex, beside the check, outline and timing found for
// each. Open and a successful Change take a new generation from one counter shared by all
// documents. The Keep methods store a result only if its generation is still the document's, and
// the Kept methods return one only if it matches the generation asked for, so an outdated entry
// may stay in its map without being given out for a newer text. Close drops the document with its
// kept results.
void DocumentStore::Open(const std::string& strUri, const std::string& strPath, bool bScore,
                         long nVersion, std::string strText) {
    const std::lock_guard<std::mutex> lock(mutex);
    stDocument& document = documents[strUri];
    document.strUri = strUri;
    document.strPath = strPath;
    document.bScore = bScore;
    document.nVersion = nVersion;
    document.nGeneration = nNextGeneration++;
    // A new string, not an assignment into the old one: whoever still holds the earlier pointer
    // keeps the earlier text.
    document.pText = std::make_shared<std::string>(std::move(strText));
}

std::optional<stDocument> DocumentStore::Change(
    const std::string& strUri, long nVersion,
    const std::function<void(std::string& strText)>& edit) {
    std::optional<stDocument> changed;
    std::exception_ptr problem;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto itDocument = documents.find(strUri);
        if (itDocument == documents.end()) return std::nullopt;
        stDocument& document = itDocument->second;
        // The text is the document's alone (a check works on a copy), and
        // only this thread changes it: it is changed in place, not copied.
        // A change that fails has left the text as it was: the document
        // stays at its version.
        try {
            // Runs under the lock, so `edit` must not call back into the store: the mutex is not
            // recursive.
            edit(*document.pText);
        } catch (...) {
            problem = std::current_exception();
        }
        if (!problem) {
            document.nVersion = nVersion;
            document.nGeneration = nNextGeneration++;
        }
        // The copy shares `pText`, so a later change in place shows through it.
        changed = document;
    }
    // Thrown on only here, after the lock is released.
    if (problem) std::rethrow_exception(problem);
    return changed;
}

std::optional<stDocument> DocumentStore::Close(const std::string& strUri) {
    const std::lock_guard<std::mutex> lock(mutex);
    const auto itDocument = documents.find(strUri);
    if (itDocument == documents.end()) return std::nullopt;
    // Taken out before the erase, which destroys the entry.
    std::optional<stDocument> closed = std::move(itDocument->second);
    documents.erase(itDocument);
    checks.erase(strUri);
    outlines.erase(strUri);
    timings.erase(strUri);
    return closed;
}

std::optional<stDocument> DocumentStore::Find(const std::string& strUri) const {
    const std::lock_guard<std::mutex> lock(mutex);
    const auto itDocument = documents.find(strUri);
    if (itDocument == documents.end()) return std::nullopt;
    // Shares the text with the store; a reader on another thread needs CopyOf instead.
    return itDocument->second;
}

std::optional<stDocument> DocumentStore::CopyOf(const std::string& strUri) const {
    const std::lock_guard<std::mutex> lock(mutex);
    const auto itDocument = documents.find(strUri);
    if (itDocument == documents.end()) return std::nullopt;
    stDocument document = itDocument->second;
    // Copied while the lock is held, so no edit can run halfway through the copy.
    document.pText = std::make_shared<std::string>(*document.pText);
    return document;
}

bool DocumentStore::IsOpenAt(const std::string& strPath) const {
    const std::lock_guard<std::mutex> lock(mutex);
    for (const auto& [strUri, document] : documents) {
        if (document.strPath == strPath) return true;
    }
    return false;
}

std::shared_ptr<const std::string> DocumentStore::TextAt(const std::string& strPath) const {
    const std::lock_guard<std::mutex> lock(mutex);
    std::shared_ptr<const std::string> pText;
    // If several URIs share the path, the last in URI order gives the text.
    for (const auto& [strUri, document] : documents) {
        // A copy: the open document's text changes in place.
        if (document.strPath == strPath)
            pText = std::make_shared<const std::string>(*document.pText);
    }
    return pText;
}

std::vector<std::string> DocumentStore::Scores(
    const std::function<bool(const std::string& strPath)>& wanted) const {
    std::vector<std::string> scores;
    const std::lock_guard<std::mutex> lock(mutex);
    for (const auto& [strUri, document] : documents) {
        // `wanted` is called under the lock and must not use the store.
        if (document.bScore && wanted(document.strPath)) scores.push_back(strUri);
    }
    return scores;
}

bool DocumentStore::IsCurrent(const std::string& strUri, std::uint64_t nGeneration) const {
    // Takes no lock itself, because its callers already hold the mutex and locking again would
    // deadlock.
    const auto itDocument = documents.find(strUri);
    return itDocument != documents.end() && itDocument->second.nGeneration == nGeneration;
}

bool DocumentStore::KeepCheck(const std::string& strUri,
                              std::shared_ptr<const stScoreCheck> pCheck) {
    const std::lock_guard<std::mutex> lock(mutex);
    // Tested and stored under one lock, so no change can come between. A check of generation 5
    // that ends when the text is at 6 is refused, as is one whose document was closed and
    // reopened.
    if (!IsCurrent(strUri, pCheck->nGeneration)) return false;
    checks[strUri] = std::move(pCheck);
    return true;
}

std::shared_ptr<const stScoreCheck> DocumentStore::KeptCheck(const std::string& strUri,
                                                             std::uint64_t nGeneration) const {
    const std::lock_guard<std::mutex> lock(mutex);
    const auto itCheck = checks.find(strUri);
    // The generation is compared because a change leaves the old check in the map until a newer
    // one replaces it.
    if (itCheck == checks.end() || itCheck->second->nGeneration != nGeneration) return nullptr;
    return itCheck->second;
}

std::shared_ptr<const DocumentStore::Outline> DocumentStore::KeptOutline(
    const std::string& strUri, std::uint64_t nGeneration) const {
    const std::lock_guard<std::mutex> lock(mutex);
    const auto itOutline = outlines.find(strUri);
    if (itOutline == outlines.end() || itOutline->second.first != nGeneration) return nullptr;
    // The caller shares ownership, so the outline outlives its replacement or the document's
    // closing.
    return itOutline->second.second;
}

void DocumentStore::KeepOutline(const std::string& strUri, std::uint64_t nGeneration,
                                std::shared_ptr<const Outline> pOutline) {
    const std::lock_guard<std::mutex> lock(mutex);
    // An outline that comes too late is dropped silently, unlike in KeepCheck, which tells its
    // caller.
    if (IsCurrent(strUri, nGeneration)) outlines[strUri] = {nGeneration, std::move(pOutline)};
}

std::shared_ptr<const stTextTiming> DocumentStore::KeptTiming(const std::string& strUri,
                                                              std::uint64_t nGeneration) const {
    const std::lock_guard<std::mutex> lock(mutex);
    const auto itTiming = timings.find(strUri);
    if (itTiming == timings.end() || itTiming->second.first != nGeneration) return nullptr;
    return itTiming->second.second;
}

void DocumentStore::KeepTiming(const std::string& strUri, std::uint64_t nGeneration,
                               std::shared_ptr<const stTextTiming> pTiming) {
    const std::lock_guard<std::mutex> lock(mutex);
    // The generation is stored beside the timing, which has none of its own, for KeptTiming to
    // compare.
    if (IsCurrent(strUri, nGeneration)) timings[strUri] = {nGeneration, std::move(pTiming)};
}
