// Opening the files of a conversion on the disk.
#include "conversion/diskstore.h"

#include "util/backgroundsink.h"

std::unique_ptr<ByteSource> DiskStore::Read(FileRole /*role*/, const std::string& strName) {
    return FileSource::Open(strName);
}

std::unique_ptr<ByteSink> DiskStore::Write(FileRole /*role*/, const std::string& strName,
                                           const stFileIdentity* pScore) {
    FileSink::OpenError error = FileSink::OpenError::NONE;
    std::unique_ptr<FileSink> pSink = FileSink::Open(strName, pScore, error);
    // Null goes back before anything is wrapped, so a failed open reaches the caller as null
    // alone; the reason left in `error` does not leave this function.
    if (pSink == nullptr) return nullptr;
    return WrittenInBackground(std::move(pSink));
}
