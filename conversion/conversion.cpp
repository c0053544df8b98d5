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

// Where a run's origins go: to the source map, to the caller's table, or to
// both; the table is filled in full before it replaces the caller's. With a
// map, the MSD file waits for it, sealed, to take its place.
struct stOriginRoute {
    HeldOutput heldMsd;
    stByteDigest msdDigest;
    std::unique_ptr<SourceMapWriter> pMapWriter;
    OriginTable origins;
    OriginTable* pOrigins = nullptr;
    std::unique_ptr<TeeOriginSink> pTee;
};

// The converter of `request`, reading and writing through `files` where they
// are not on the disk, its diagnostics told where the request says.
std::unique_ptr<ThreeML> MakeConverter(const ConversionRequest& request, FileStore& files,
                                       std::ostream& console) {
    auto pThreeML =
        std::make_unique<ThreeML>(request.strInputFileName, request.MsdFileName(), console);
    if (!files.OnDisk()) {
        pThreeML->UseStreams(files.Read(FileRole::SCORE, request.strInputFileName),
                             files.Write(FileRole::MSD, request.MsdFileName(), nullptr));
    }
    pThreeML->ReportTo(request.pDiagnostics);
    return pThreeML;
}

// Sends the converter's origins where `route` says, the source map made
// first when the request asks for one and the files keep it.
void RouteOrigins(const ConversionRequest& request, const FileStore& files, ThreeML& threeML,
                  stOriginRoute& route) {
    if (request.bMap && files.Keeps(FileRole::MAP)) {
        route.pMapWriter = std::make_unique<SourceMapWriter>(
            MapFileField(request.MsdFileName()),
            MapSourceName(request.MapFileName(), request.strInputFileName),
            MapSourceName(request.MapFileName(), request.options.strCustomMMLFileName));
        threeML.HoldOutput(&route.heldMsd, &route.msdDigest);
    }
    route.pOrigins = request.pOrigins != nullptr ? &route.origins : nullptr;
    if (route.pMapWriter != nullptr && route.pOrigins != nullptr)
        route.pTee = std::make_unique<TeeOriginSink>(*route.pMapWriter, *route.pOrigins);
    if (route.pTee != nullptr) {
        threeML.MapTo(route.pTee.get());
    } else if (route.pMapWriter != nullptr) {
        threeML.MapTo(route.pMapWriter.get());
    } else {
        threeML.MapTo(route.pOrigins);
    }
}

// The request's options given to the converter: the custom MML of the
// command line and of its file, and the switches. Returns whether the custom
// MML file, if any, was read to its end.
bool ApplyOptions(const ConversionRequest& request, FileStore& files, IBase& conv,
                  std::ostream& console) {
    const stConversionOptions& options = request.options;
    if (!options.strCustomMML.empty())
        conv.AddCustomMMLAt(options.strCustomMML, -1, ORIGIN_SOURCE_COMMAND_LINE, 1, 1);
    const bool bCustomRead = AddCustomMMLFile(request, files, conv, console);
    conv.SetFindTempo(options.bFindTempo);
    conv.SetVerbose(options.bVerbose);
    conv.SetRemarks(options.bRemarks);
    conv.SetRemoveInstruments(options.bRemoveInstruments);
    return bCustomRead;
}

// Like the MSD file, the map is created before any work, replacing the old
// map only once complete, and never the score. On the disk its bytes, about
// twice the MSD file's, are written on a thread of their own while the
// conversion goes on, as the MSD file's are. Returns false, after the
// message, when it cannot be created.
bool OpenMap(const ConversionRequest& request, FileStore& files, const ThreeML& threeML,
             SourceMapWriter& map, std::ostream& console) {
    std::unique_ptr<ByteSink> pMapSink =
        files.Write(FileRole::MAP, request.MapFileName(), threeML.InputIdentity());
    if (pMapSink == nullptr) {
        console << "main() - Error to open source map output file [" << request.MapFileName()
                << "]";
        return false;
    }
    map.Open(std::move(pMapSink));
    return true;
}

// After the run: the map follows a complete MSD file, and only it (also one
// written after a custom MML file that could not be read to its end), and
// the caller's table takes the origins of a written MSD file. Returns
// whether the MSD file, with its map if any, was written and placed.
bool FinishOutputs(const ConversionRequest& request, std::ostream& console, bool bOnDisk,
                   bool bMsdWritten, stOriginRoute& route) {
    if (route.pMapWriter != nullptr) {
        if (!bMsdWritten) {
            route.pMapWriter->Discard();
            route.heldMsd.Drop();
        } else {
            bMsdWritten = PlacePair(request, console, bOnDisk, *route.pMapWriter, route.heldMsd,
                                    route.msdDigest);
        }
    }
    if (bMsdWritten && route.pOrigins != nullptr) *request.pOrigins = std::move(route.origins);
    return bMsdWritten;
}

// The conversion itself.
int Run(const ConversionRequest& request, std::ostream& console) {
    DiskStore disk;
    FileStore& files = request.pFiles != nullptr ? *request.pFiles : disk;
    const bool bOnDisk = files.OnDisk();
    if (bOnDisk && !OutputsAllowed(request, console)) return EXIT_STATUS_FAILED;
    stOriginRoute route;
    std::unique_ptr<ThreeML> pThreeML = MakeConverter(request, files, console);
    RouteOrigins(request, files, *pThreeML, route);
    ThreeML& threeML = *pThreeML;
    const std::unique_ptr<IBase> pConv = std::move(pThreeML);

    bool bSucceeded = ApplyOptions(request, files, *pConv, console);
    if (!pConv->Open()) return EXIT_STATUS_FAILED;
    if (route.pMapWriter != nullptr &&
        !OpenMap(request, files, threeML, *route.pMapWriter, console))
        return EXIT_STATUS_FAILED;
    const bool bConverted = pConv->Run();
    const bool bMsdWritten = pConv->Close() && bConverted;
    if (!FinishOutputs(request, console, bOnDisk, bMsdWritten, route)) bSucceeded = false;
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
