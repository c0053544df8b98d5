// One request for a conversion: what to convert and how, what is wanted of
// it, and where its files are read and written. Every face fills one: the
// command line from its arguments, the others directly.
#pragma once

#include <string>

class DiagnosticSink;
class FileStore;
class OriginTable;

/// How the score is converted: the options of the command line.
struct stConversionOptions {
    bool bFindTempo = false;          // -ft
    bool bVerbose = false;            // -v
    bool bRemarks = true;             // off with -rc
    bool bRemoveInstruments = false;  // -ri
    /// The -ac text; none when empty.
    std::string strCustomMML;
    /// The -acf file's name; none when empty.
    std::string strCustomMMLFileName;
};

struct ConversionRequest {
    stConversionOptions options;
    /// The score's name, and the MSD file's: the score's with ".msd" appended
    /// when it is empty. In memory they appear only in messages.
    std::string strInputFileName;
    std::string strOutputFileName;
    /// "-map": the source map is written beside the MSD file, the two as a pair.
    bool bMap = false;
    /// Where the files are: null for the disk.
    FileStore* pFiles = nullptr;
    /// Wanted when given (borrowed): every change the conversion makes to the
    /// music as written, and the syntax error, as "-w" tells them.
    DiagnosticSink* pDiagnostics = nullptr;
    /// Wanted when given (borrowed): where every byte of the MSD file came
    /// from; filled only when the MSD file is written, left as it was else.
    OriginTable* pOrigins = nullptr;

    std::string MsdFileName() const {
        return strOutputFileName.empty() ? strInputFileName + ".msd" : strOutputFileName;
    }
    std::string MapFileName() const { return MsdFileName() + ".map"; }
};
