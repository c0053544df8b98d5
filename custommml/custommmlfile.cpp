// The custom MML file format: one "KEY=MML" per line, keys FM1 to FM9, FMR,
// PSG1 to PSG3 and SCC1 to SCC5 in any letter case; other lines are ignored.
#include "custommml/custommmlfile.h"

#include <array>
#include <utility>

#include "util/stringutil.h"

// Reads lines of a key, "=" and MML from a file or byte source and passes the MML of known
// channels to the converter. Both ways of opening end in the same line reader, and one of them
// must succeed before Run. Run splits each line at its first "=", looks the key up in the channel
// table and either hands the rest on with its line and column or reports the key. Reports need a
// sink set through ReportTo before Run.
bool CustomMMLFile::Open(const std::string& strCustomMMLFileName) {
    std::unique_ptr<FileSource> pSource = FileSource::Open(strCustomMMLFileName);
    if (pSource == nullptr) return false;
    return Open(std::move(pSource));
}

bool CustomMMLFile::Open(std::unique_ptr<ByteSource> pSource) {
    if (pSource == nullptr) return false;
    in.Open(std::move(pSource));
    return true;
}

namespace {

// Every key that names a channel taking custom MML, with its channel number.
const std::array<std::pair<const char*, int>, 17> kChannels = {{
    {"FM1", 1},
    {"FM2", 2},
    {"FM3", 3},
    {"FM4", 4},
    {"FM5", 5},
    {"FM6", 6},
    {"FM7", 7},
    {"FM8", 8},
    {"FM9", 9},
    {"PSG1", 10},
    {"PSG2", 11},
    {"PSG3", 12},
    {"SCC1", 13},
    {"SCC2", 14},
    {"SCC3", 15},
    {"SCC4", 16},
    {"SCC5", 17},
}};

}  // namespace

// Compares exactly, so the caller upper-cases and trims the key first. Channel numbers start at 1,
// which leaves 0 free for "no channel".
int CustomMMLFile::ChannelOfKey(const std::string& strKey) {
    for (const auto& channel : kChannels) {
        if (strKey == channel.first) return channel.second;
    }
    return 0;
}

std::vector<std::string> CustomMMLFile::ChannelKeys() {
    std::vector<std::string> keys;
    for (const auto& channel : kChannels) keys.emplace_back(channel.first);
    return keys;
}

void CustomMMLFile::ReportTo(DiagnosticSink* pNewSink, const std::string& strNewFileName) {
    pSink = pNewSink;
    strFileName = strNewFileName;
}

bool CustomMMLFile::Run() {
    std::string strLine;
    long nLine = 0;
    while (in.Good()) {
        const std::string_view svLine = in.ReadLineView();
        ++nLine;
        // The upper-cased copy serves key and MML; svLine keeps the line as written for the
        // report.
        strLine.assign(svLine.data(), svLine.size());
        charcase(strLine, UPPERCASE);
        const std::string::size_type nPos = strLine.find('=');
        // A line without "=" is skipped silently, even with a sink set.
        if (nPos == std::string::npos) continue;
        std::string strKey = strLine.substr(0, nPos);
        trim(strKey);
        const int nChannel = ChannelOfKey(strKey);
        if (nChannel == 0) {
            if (pSink != nullptr) ReportIgnoredKey(nLine, strKey, svLine);
            continue;
        }
        // Columns count from 1: in "PSG1=L16" the "=" is at index 4, so the MML starts at column
        // 6.
        pCnv->AddCustomMMLAt(strLine.substr(nPos + 1), nChannel, ORIGIN_SOURCE_CUSTOM_FILE, nLine,
                             nPos + 2);
    }
    // Tells a read error from the plain end of the file, since both end the loop.
    return !in.Failed();
}

void CustomMMLFile::ReportIgnoredKey(long nLine, const std::string& strKey,
                                     std::string_view svLine) {
    stDiagnostic diagnostic;
    diagnostic.strFile = strFileName;
    diagnostic.nLine = nLine;
    diagnostic.nColumn = 1;
    diagnostic.kind = DIAGNOSTIC_KIND_CUSTOM;
    if (strKey == "FMR") {
        diagnostic.strText = "FMR takes no custom MML; the line is ignored";
    } else if (strKey.empty()) {
        diagnostic.strText = "a line without a key names no channel; it is ignored";
    } else {
        diagnostic.strText = strKey + " names no channel; the line is ignored";
    }
    pSink->Report(diagnostic, svLine);
}
