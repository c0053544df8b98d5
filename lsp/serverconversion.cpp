// The conversion of quillbeat.convert: the files opened by the server, handed
// to the conversion as a store of its own.
#include "lsp/serverconversion.h"

#include <memory>

#include "conversion/conversion.h"
#include "conversion/filestore.h"
#include "conversion/outputcheck.h"
#include "conversion/programrun.h"
#include "lsp/boundedsource.h"
#include "lsp/dispatcher.h"
#include "lsp/readablefile.h"
#include "lsp/uri.h"
#include "util/platform/folderoutput.h"

// A score that passes the bound is told as too long also where the file's own
// source, which takes no more of a file the system cannot size, fails first.
static_assert(kMostScoreBytes == FileSource::kMostUnsizedBytes,
              "the score's bound is the file source's limit");

namespace {

// The score and the MSD file opened beforehand, the custom MML file opened
// when it is asked for; every read within its bound.
class ServerStore : public FileStore {
  public:
    ServerStore(std::unique_ptr<ByteSource> pScoreSource, std::unique_ptr<ByteSink> pMsdSink,
                bool* pScoreBoundPassed)
        : pScore(std::move(pScoreSource)),
          pMsd(std::move(pMsdSink)),
          pScorePassed(pScoreBoundPassed) {}
    bool OnDisk() const override { return false; }
    bool Keeps(FileRole role) const override { return role == FileRole::MSD; }
    std::unique_ptr<ByteSource> Read(FileRole role, const std::string& strName) override {
        if (role == FileRole::SCORE)
            return std::make_unique<BoundedSource>(std::move(pScore), kMostScoreBytes,
                                                   pScorePassed);
        std::unique_ptr<ByteSource> pFile = FileSource::Open(strName);
        if (pFile == nullptr) return nullptr;
        return std::make_unique<BoundedSource>(std::move(pFile), kMostCustomMMLBytes, nullptr);
    }
    std::unique_ptr<ByteSink> Write(FileRole role, const std::string& /*strName*/,
                                    const stFileIdentity* /*pScore*/) override {
        return role == FileRole::MSD ? std::move(pMsd) : nullptr;
    }

  private:
    std::unique_ptr<ByteSource> pScore;
    std::unique_ptr<ByteSink> pMsd;
    bool* pScorePassed;
};

// Where the MSD file is to go and whether it may: the sink, or null after
// a message on `console` (the command line's) for a file that cannot be
// written; throws for one the server does not write.
std::unique_ptr<ByteSink> OpenMsd(const ConversionRequest& request, bool bAnyFolder,
                                  const stFileIdentity& score, std::ostream& console) {
    const std::string strMsd = request.MsdFileName();
    auto cannotOpen = [&]() {
        console << "MML.Open() - Error to open MSD output file [" << strMsd << "]";
        return nullptr;
    };
    auto sameAsInput = [&]() {
        console << "MML.Open() - MSD output file is the MML input file [" << strMsd << "]";
        return nullptr;
    };
    if (bAnyFolder) {
        FileSink::OpenError error = FileSink::OpenError::NONE;
        std::unique_ptr<FileSink> pSink = FileSink::Open(strMsd, &score, error);
        if (pSink == nullptr)
            return error == FileSink::OpenError::SAME_AS_INPUT ? sameAsInput() : cannotOpen();
        return pSink;
    }
    const std::string strFolder = FinalPlaceOf(FolderOf(request.strInputFileName));
    const std::string strPlace = FinalPlaceOf(strMsd);
    if (strFolder.empty() || strPlace.empty()) return cannotOpen();
    if (!PlaceIsInside(strPlace, strFolder))
        throw RpcError(RPC_INVALID_PARAMS, "the MSD file " + strMsd +
                                               " is not written: it leads to " + strPlace +
                                               ", out of the score's folder " + strFolder +
                                               " (the setting allowWritesOutsideFolder allows it)");
    FolderOutputError error = FolderOutputError::NONE;
    std::unique_ptr<ByteSink> pSink = OpenOutputInFolder(strFolder, strPlace, &score, error);
    if (error == FolderOutputError::NOT_REGULAR)
        throw RpcError(RPC_INVALID_PARAMS,
                       "the MSD file " + strMsd + " is not written: it is not a regular file");
    if (error == FolderOutputError::SAME_AS_INPUT) return sameAsInput();
    if (pSink == nullptr) return cannotOpen();
    return pSink;
}

}  // namespace

int RunServerConversion(const ConversionRequest& requestIn, bool bAnyFolder,
                        std::ostream& console) {
    ConversionRequest request = requestIn;
    request.bMap = false;
    request.pFiles = nullptr;
    ShowProgramHeader(console);
    std::unique_ptr<FileSource> pScore = FileSource::Open(request.strInputFileName);
    if (pScore == nullptr) {
        console << "MML.Open() - Error to open MML input file [" << request.strInputFileName << "]";
        return EXIT_STATUS_FAILED;
    }
    // The checks of the command line on the names, then the MSD file's own.
    if (!OutputsAllowed(request, console)) return EXIT_STATUS_FAILED;
    std::unique_ptr<ByteSink> pMsd = OpenMsd(request, bAnyFolder, pScore->Identity(), console);
    if (pMsd == nullptr) return EXIT_STATUS_FAILED;
    bool bScorePassed = false;
    ServerStore store(std::move(pScore), std::move(pMsd), &bScorePassed);
    request.pFiles = &store;
    const int nStatus = Convert(request, console);
    // The MSD file was not written: the read failed.
    if (bScorePassed)
        throw RpcError(RPC_INVALID_PARAMS, "the score " + request.strInputFileName +
                                               " is not read: it " +
                                               ReasonTooLong(kMostScoreBytes));
    return nStatus;
}
