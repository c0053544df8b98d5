// The converter's life: construction, opening and closing its two files,
// emptying it, and the small helpers its stages share.
#include "converter/core/threeml.h"

#include "util/backgroundsink.h"

ThreeML::ThreeML(const std::string& strInputName, const std::string& strOutputName,
                 std::ostream& messages)
    : strInputFileName(strInputName), strOutputFileName(strOutputName), console(messages) {
    AbstractBase::SetVerbose(true);
    AbstractBase::SetRemarks(true);
    AbstractBase::SetFindTempo(false);
}

ThreeML::~ThreeML() {
    Close();
    Clear();
}

void ThreeML::UseStreams(std::unique_ptr<ByteSource> pInput, std::unique_ptr<ByteSink> pOutput) {
    pInputStream = std::move(pInput);
    const auto* pFile = dynamic_cast<const FileSink*>(pOutput.get());
    bOutputDevice = pFile != nullptr && !pFile->Staged();
    pOutputStream = std::move(pOutput);
}

void ThreeML::OpenOutput(std::unique_ptr<ByteSink> pSink) {
    out.Open(pHeldOutput != nullptr ? pHeldOutput->Hold(std::move(pSink)) : std::move(pSink));
}

bool ThreeML::Open() {
    if (pInputStream != nullptr && pOutputStream != nullptr) {
        in.Open(std::move(pInputStream));
        std::unique_ptr<ByteSink> pOut = std::move(pOutputStream);
        if (pOutputDigest != nullptr)
            pOut = std::make_unique<DigestSink>(std::move(pOut), *pOutputDigest);
        OpenOutput(std::move(pOut));
        return true;
    }
    std::unique_ptr<FileSource> pSource = FileSource::Open(strInputFileName);
    if (pSource == nullptr) {
        console << "MML.Open() - Error to open MML input file [" << strInputFileName << "]";
        return false;
    }
    // The output is created now, so that a path that cannot be written is
    // reported before any work; it replaces an existing file only on Close.
    FileSink::OpenError error = FileSink::OpenError::NONE;
    std::unique_ptr<FileSink> pSink =
        FileSink::Open(strOutputFileName, &pSource->Identity(), error);
    if (pSink == nullptr) {
        if (error == FileSink::OpenError::SAME_AS_INPUT) {
            console << "MML.Open() - MSD output file is the MML input file [" << strOutputFileName
                    << "]";
        } else {
            console << "MML.Open() - Error to open MSD output file [" << strOutputFileName << "]";
        }
        return false;
    }
    bOutputDevice = !pSink->Staged();
    inputIdentity = pSource->Identity();
    bInputIdentity = true;
    in.Open(std::move(pSource));
    // A file of its own is written on a thread of its own while the score is
    // converted.
    OpenOutput(WrittenInBackground(std::move(pSink), pOutputDigest));
    return true;
}

bool ThreeML::Close() {
    if (in.IsOpen()) in.Close();
    if (out.IsOpen() && !out.Close()) {
        console << "MML.Close() - Error to write MSD output file [" << strOutputFileName << "]";
        return false;
    }
    return true;
}

void ThreeML::Clear() {
    compiledMML.clear();
    filedSpans.clear();
    sectionSpans.Clear();
    RemovelAllCustomMML();
    channels.clear();
    customMML.clear();
    for (std::string& strList : customMMLLists) std::string().swap(strList);
    bTempoFound = false;
    bHeaderWritten = false;
    nChannelId = 0;
}

bool ThreeML::IsReservedSection(const std::string& strKey) {
    return strKey == "SETTINGS" || strKey == "3MLE EXTENSION";
}
