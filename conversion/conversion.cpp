// The flow of one conversion, from the request to the exit status.
#include "conversion/conversion.h"

#include <memory>
#include <new>
#include <optional>

#include "conversion/diskstore.h"
#include "conversion/mapnames.h"
#include "conversion/outputcheck.h"
#include "conversion/teeoriginsink.h"
#include "converter/core/threeml.h"
#include "converter/origins/origintable.h"
#include "converter/origins/sourcemapwriter.h"
#include "custommml/custommmlfile.h"

namespace {

// The custom MML file step: a file that cannot be opened or read to its end
// is reported and the conversion goes on with what was read of it. Returns
// whether the whole file was read.
bool AddCustomMMLFile(const ConversionRequest& request, FileStore& files, IBase& conv,
                      std::ostream& console) {
    const std::string& strName = request.options.strCustomMMLFileName;
    if (strName.empty()) return true;
    CustomMMLFile customMMLFile(&conv);
    if (!customMMLFile.Open(files.Read(FileRole::CUSTOM_MML, strName))) {
        console << "main() - Error to open custom MML input file [" << strName << "]";
        return false;
    }
    customMMLFile.ReportTo(request.pDiagnostics, strName);
    const bool bRead = customMMLFile.Run();
    customMMLFile.Close();
    if (!bRead) console << "main() - Error to read custom MML input file [" << strName << "]";
    return bRead;
}

// The map and the MSD file, both complete and the MSD file sealed, take their
// places as a pair: the map is sealed too, naming the MSD file's bytes, and
// only then the two are placed, the map first, in one commit section. The old
// map is kept aside until the MSD file is in place: a failure at any step
// leaves both old files, and only a failing folder sync at the end leaves
// both new ones with the status of a failure. Returns whether both were
// placed.
bool PlacePair(const ConversionRequest& request, std::ostream& console, bool bOnDisk,
               SourceMapWriter& map, HeldOutput& msd, const stByteDigest& msdDigest) {
    auto mapFailed = [&]() {
        msd.Drop();
        console << "main() - Error to write source map output file [" << request.MapFileName()
                << "]";
        return false;
    };
    if (!map.Seal(msdDigest)) return mapFailed();
    std::optional<CommitSection> section;
    if (bOnDisk) section.emplace(request.MsdFileName());
    if (!map.Commit(true)) return mapFailed();
    // The map in place names bytes the old MSD file does not have until the
    // new one follows it; if it cannot, the old map goes back.
    const bool bPlaced = msd.Place();
    if (!bPlaced) map.Undo();
    map.Discard();
    if (!bPlaced || (section.has_value() && !section->Finish())) {
        console << "MML.Close() - Error to write MSD output file [" << request.MsdFileName() << "]";
        return false;
    }
    return true;
}

// The conversion itself.
int Run(const ConversionRequest& request, std::ostream& console) {
    DiskStore disk;
    FileStore& files = request.pFiles != nullptr ? *request.pFiles : disk;
    const bool bOnDisk = files.OnDisk();
    const stConversionOptions& options = request.options;
    if (bOnDisk && !OutputsAllowed(request, console)) return EXIT_STATUS_FAILED;
    auto pThreeML =
        std::make_unique<ThreeML>(request.strInputFileName, request.MsdFileName(), console);
    if (!bOnDisk) {
        pThreeML->UseStreams(files.Read(FileRole::SCORE, request.strInputFileName),
                             files.Write(FileRole::MSD, request.MsdFileName(), nullptr));
    }
    pThreeML->ReportTo(request.pDiagnostics);
    // With a map, the MSD file waits for it, sealed, to take its place.
    HeldOutput heldMsd;
    stByteDigest msdDigest;

    // The origins go to the source map, to the caller's table, or to both;
    // the table is filled in full before it replaces the caller's.
    std::unique_ptr<SourceMapWriter> pMapWriter;
    if (request.bMap && files.Keeps(FileRole::MAP)) {
        pMapWriter = std::make_unique<SourceMapWriter>(
            MapFileField(request.MsdFileName()),
            MapSourceName(request.MapFileName(), request.strInputFileName),
            MapSourceName(request.MapFileName(), options.strCustomMMLFileName));
        pThreeML->HoldOutput(&heldMsd, &msdDigest);
    }
    OriginTable origins;
    OriginTable* const pOrigins = request.pOrigins != nullptr ? &origins : nullptr;
    std::unique_ptr<TeeOriginSink> pTee;
    if (pMapWriter != nullptr && pOrigins != nullptr)
        pTee = std::make_unique<TeeOriginSink>(*pMapWriter, *pOrigins);
    if (pTee != nullptr) {
        pThreeML->MapTo(pTee.get());
    } else if (pMapWriter != nullptr) {
        pThreeML->MapTo(pMapWriter.get());
    } else {
        pThreeML->MapTo(pOrigins);
    }
    ThreeML& threeML = *pThreeML;
    const std::unique_ptr<IBase> pConv = std::move(pThreeML);

    bool bSucceeded = true;
    if (!options.strCustomMML.empty())
        pConv->AddCustomMMLAt(options.strCustomMML, -1, ORIGIN_SOURCE_COMMAND_LINE, 1, 1);
    if (!AddCustomMMLFile(request, files, *pConv, console)) bSucceeded = false;

    pConv->SetFindTempo(options.bFindTempo);
    pConv->SetVerbose(options.bVerbose);
    pConv->SetRemarks(options.bRemarks);
    pConv->SetRemoveInstruments(options.bRemoveInstruments);

    if (!pConv->Open()) return EXIT_STATUS_FAILED;
    if (pMapWriter != nullptr) {
        // Like the MSD file: created before any work, replacing the old map
        // only once complete, and never the score. On the disk its bytes,
        // about twice the MSD file's, are written on a thread of their own
        // while the conversion goes on, as the MSD file's are.
        std::unique_ptr<ByteSink> pMapSink =
            files.Write(FileRole::MAP, request.MapFileName(), threeML.InputIdentity());
        if (pMapSink == nullptr) {
            console << "main() - Error to open source map output file [" << request.MapFileName()
                    << "]";
            return EXIT_STATUS_FAILED;
        }
        pMapWriter->Open(std::move(pMapSink));
    }
    const bool bConverted = pConv->Run();
    // The map follows a complete MSD file, and only it: also one written
    // after a custom MML file that could not be read to its end.
    bool bMsdWritten = pConv->Close() && bConverted;
    if (pMapWriter != nullptr) {
        if (!bMsdWritten) {
            pMapWriter->Discard();
            heldMsd.Drop();
        } else {
            bMsdWritten = PlacePair(request, console, bOnDisk, *pMapWriter, heldMsd, msdDigest);
        }
    }
    if (!bMsdWritten) bSucceeded = false;
    if (bMsdWritten && pOrigins != nullptr) *request.pOrigins = std::move(origins);
    return bSucceeded ? EXIT_STATUS_OK : EXIT_STATUS_FAILED;
}

}  // namespace

int Convert(const ConversionRequest& request, std::ostream& console) {
    int nStatus = EXIT_STATUS_FAILED;
    try {
        nStatus = Run(request, console);
    } catch (const std::bad_alloc&) {
        // Everything the run made is gone with it, its outputs dropped: the
        // old files stay, and the memory is free again for the message.
        console << "main() - Error to allocate memory for MML input file ["
                << request.strInputFileName << "]";
    }
    if (request.pDiagnostics != nullptr) request.pDiagnostics->Finish();
    return nStatus;
}
