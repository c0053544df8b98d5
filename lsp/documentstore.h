// The open documents, and what is kept of each one's current text until it
// changes: its finished check, its outline and its time as written. A change
// makes a new generation of the text; what was found for an older one is
// not kept.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "converter/core/threeml.h"
#include "lsp/documentcheck.h"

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

class DocumentStore {
  public:
    using Outline = std::vector<ThreeML::stSectionOutline>;

    /// Opens the document at `strUri` (again) with a new generation of text.
    void Open(const std::string& strUri, const std::string& strPath, bool bScore, long nVersion,
              std::string strText);
    /// Changes the text of an open document with `edit` and returns the
    /// document; none when it is not open. What `edit` throws is thrown on;
    /// `edit` must then have left the text as it was, and the document keeps
    /// its version and generation.
    std::optional<stDocument> Change(const std::string& strUri, long nVersion,
                                     const std::function<void(std::string& strText)>& edit);
    /// Closes the document at `strUri`, with what was kept of it; returns the
    /// document that was open.
    std::optional<stDocument> Close(const std::string& strUri);
    std::optional<stDocument> Find(const std::string& strUri) const;
    /// The document with a copy of its text of its own, which the document's
    /// changes in place then leave as it is.
    std::optional<stDocument> CopyOf(const std::string& strUri) const;
    /// Whether a document is open at `strPath`.
    bool IsOpenAt(const std::string& strPath) const;
    /// A copy of the text of the document open at `strPath`, if one is.
    std::shared_ptr<const std::string> TextAt(const std::string& strPath) const;
    /// The URIs of the open scores whose path `wanted` takes.
    std::vector<std::string> Scores(
        const std::function<bool(const std::string& strPath)>& wanted) const;

    /// Keeps `pCheck` as the check of the document's current text; false, and
    /// not kept, when the document changed since the generation it checked or
    /// was closed.
    bool KeepCheck(const std::string& strUri, std::shared_ptr<const stScoreCheck> pCheck);
    /// The check kept of a text of generation `nGeneration`, if one is.
    std::shared_ptr<const stScoreCheck> KeptCheck(const std::string& strUri,
                                                  std::uint64_t nGeneration) const;
    /// The outline kept of a text of generation `nGeneration`, if one is.
    std::shared_ptr<const Outline> KeptOutline(const std::string& strUri,
                                               std::uint64_t nGeneration) const;
    /// Keeps `pOutline` as the outline of the text of generation
    /// `nGeneration`, unless the document has changed since.
    void KeepOutline(const std::string& strUri, std::uint64_t nGeneration,
                     std::shared_ptr<const Outline> pOutline);
    /// The time as written kept of a text of generation `nGeneration`.
    std::shared_ptr<const stTextTiming> KeptTiming(const std::string& strUri,
                                                   std::uint64_t nGeneration) const;
    /// Keeps `pTiming` as the time of the text of generation `nGeneration`,
    /// unless the document has changed since.
    void KeepTiming(const std::string& strUri, std::uint64_t nGeneration,
                    std::shared_ptr<const stTextTiming> pTiming);

  private:
    /// Whether the document at `strUri` is open at generation `nGeneration`;
    /// under the lock.
    bool IsCurrent(const std::string& strUri, std::uint64_t nGeneration) const;

    mutable std::mutex mutex;
    std::map<std::string, stDocument> documents;
    std::map<std::string, std::shared_ptr<const stScoreCheck>> checks;
    std::map<std::string, std::pair<std::uint64_t, std::shared_ptr<const Outline>>> outlines;
    std::map<std::string, std::pair<std::uint64_t, std::shared_ptr<const stTextTiming>>> timings;
    std::uint64_t nNextGeneration = 1;
};
