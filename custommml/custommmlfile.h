// Reads a custom MML file, lines of a channel key, "=" and MML such as
// "PSG1=L16", and hands each accepted line to the converter for that channel.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "converter/core/base.h"
#include "converter/records/diagnosticsink.h"
#include "util/bytesource.h"
#include "util/linereader.h"

class CustomMMLFile {
  public:
    /// `pConverter` is borrowed: it must outlive the reader.
    explicit CustomMMLFile(IBase* pConverter) : pCnv(pConverter) {}
    ~CustomMMLFile() { Close(); }
    CustomMMLFile(const CustomMMLFile&) = delete;
    CustomMMLFile& operator=(const CustomMMLFile&) = delete;

    /// Opens the named file; false if it cannot be read (a directory included).
    bool Open(const std::string& strCustomMMLFileName);
    /// Reads the custom MML from `pSource` instead of a file.
    bool Open(std::unique_ptr<ByteSource> pSource);
    /// Makes Run tell every ignored line with a key to `pSink` (borrowed),
    /// naming the file `strFileName`.
    void ReportTo(DiagnosticSink* pSink, const std::string& strFileName);
    /// Reads the whole file into the converter; false when a read error ended
    /// it early (the lines before it are taken).
    bool Run();
    void Close() { in.Close(); }

    /// The custom MML channel number of a file key, or 0 for a key that names
    /// no channel that takes custom MML (FMR among them).
    static int ChannelOfKey(const std::string& strKey);
    /// The keys that name a channel taking custom MML, in the file's order
    /// of channels (FM1 to FM9, PSG1 to PSG3, SCC1 to SCC5).
    static std::vector<std::string> ChannelKeys();

  private:
    void ReportIgnoredKey(long nLine, const std::string& strKey, std::string_view svLine);

    IBase* pCnv;
    LineReader in;
    DiagnosticSink* pSink = nullptr;
    std::string strFileName;
};
