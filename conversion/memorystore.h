// The files of a conversion held in memory, each by what it is to the
// conversion; their names appear only in messages.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "conversion/filestore.h"

class MemoryStore : public FileStore {
  public:
    /// The score to read and where the MSD file goes; both borrowed. The MSD
    /// text is left as it was when the conversion fails.
    MemoryStore(std::string_view svScoreText, std::string* pMsdText)
        : svScore(svScoreText), pMsd(pMsdText) {}

    /// The custom MML file's text (borrowed); without it a named custom MML
    /// file cannot be opened.
    void HoldCustomMML(std::string_view svText) { svCustomMML = svText; }
    /// Where the source map goes (borrowed), left as it was when the
    /// conversion fails; without it the map is written nowhere.
    void KeepMap(std::string* pText) { pMap = pText; }
    /// Makes the MSD file one that cannot drop what it was given, like a pipe.
    void WriteMsdDirectly() { bDirectMsd = true; }

    bool OnDisk() const override { return false; }
    bool Keeps(FileRole role) const override;
    std::unique_ptr<ByteSource> Read(FileRole role, const std::string& strName) override;
    std::unique_ptr<ByteSink> Write(FileRole role, const std::string& strName,
                                    const stFileIdentity* pScore) override;

  private:
    std::string_view svScore;
    std::string* pMsd;
    std::optional<std::string_view> svCustomMML;
    std::string* pMap = nullptr;
    bool bDirectMsd = false;
};
