// The compile stage's careful path, taken when the changes to the music or
// the origins of the MSD bytes are asked for. It reads every line through the
// full line grammar, keeps for every byte of a channel section's MML the line
// and column it was written at, and tells the lines whose MML a remark hides,
// the section headers a remark does not hide, the channel sections that play
// on no channel and, with find-tempo, a score without a tempo. Channel
// sections are filed through the reporting filter chain in batches on worker
// threads while the score is read on; their diagnostics are reported and the
// sections filed in the order of the file. The MSD file it writes is the
// plain path's.
#include <string_view>
#include <utility>

#include "converter/careful/quietsink.h"
#include "converter/careful/sectionbatch.h"
#include "converter/core/threeml.h"
#include "converter/plain/plainline.h"
#include "util/orderedpool.h"
#include "util/stringutil.h"

namespace {

using Pos = std::string_view::size_type;

// A batch is handed over once its sections hold this many bytes of lines.
constexpr std::size_t kBatchBytes = 64 * 1024;
// The batches handed over and not yet reported are held to a few, and to
// this many bytes of lines but for one: what waits in memory stays small.
constexpr std::size_t kBatchesWaiting = 16;
constexpr std::size_t kBytesWaiting = 16 * 1024 * 1024;
constexpr std::size_t kMostWorkers = 6;

}  // namespace

// What the careful path holds while it reads a score; the members stand in
// the order they are made and go in the reverse one.
struct ThreeML::stCarefulRead {
    explicit stCarefulRead(ThreeML& conv)
        // A sink that takes diagnostics only as they come gets them in the
        // order of the reading too: every section is filed when the next one
        // starts, on this thread.
        : pFirstPart(conv.pDiagnosticSink->Fork()),
          bAhead(pFirstPart != nullptr),
          nBatchBytesAtMost(bAhead ? kBatchBytes : 0),
          pool(bAhead ? OrderedPool<SectionBatch>::WorkersFor(kMostWorkers) : 0, kBatchesWaiting,
               kBytesWaiting, [](SectionBatch& batch) { batch.File(); }),
          bVerbose(conv.GetVerbose()) {}

    std::unique_ptr<DiagnosticSink> pFirstPart;
    const bool bAhead;
    const std::size_t nBatchBytesAtMost;
    OrderedPool<SectionBatch> pool;
    std::unique_ptr<SectionBatch> pBatch;
    std::size_t nBatchBytes = 0;
    // The channel section being read, the last of `pBatch`; null in a
    // reserved section and before the first section.
    TracedSection* pSection = nullptr;
    int nSectionsRead = 0;
    std::string strToken;
    stToken dataToken;
    std::unique_ptr<stToken> pTokenSection;
    std::unique_ptr<TokenVector> pTokenVector;
    // The MML of a reserved section, kept as the plain compile stage keeps it.
    SectionText sectionMML;
    bool bSectionSeen = false;
    bool bSyntaxError = false;
    const bool bVerbose;
    long nLine = 0;
};

bool ThreeML::CompileCarefully() {
    // Asked only for origins, the careful path tells its diagnostics nowhere.
    QuietSink quiet;
    const bool bQuiet = pDiagnosticSink == nullptr;
    bDiagnosticsQuiet = bQuiet;
    if (bQuiet) pDiagnosticSink = &quiet;
    const bool bCompiled = ReadScoreCarefully();
    if (bQuiet) pDiagnosticSink = nullptr;
    return bCompiled;
}

bool ThreeML::ReadScoreCarefully() {
    stCarefulRead read(*this);
    nChannelId = 0;
    bHeaderWritten = false;
    while (in.Good()) {
        if (KeepPlainLinesCarefully(read)) continue;
        const std::string_view svLine = in.ReadLineView();
        ++read.nLine;
        if (KeepPlainLineCarefully(read, svLine)) continue;
        ReadLineCarefully(read, svLine);
        if (read.bSyntaxError) {
            ReportSyntaxErrorEnd();
            break;
        }
    }
    return EndCarefulRead(read);
}

// The parts of the read below are inline: the loop keeps them in its body, as
// when they were one function, and pays no call for a line or a section.
inline void ThreeML::HandOverCarefulBatch(stCarefulRead& read) {
    if (read.pBatch == nullptr) return;
    read.pool.Give(std::move(read.pBatch), read.nBatchBytes);
    read.nBatchBytes = 0;
    ReportFiledBatches(read.pool, false);
}

inline void ThreeML::CatchUpCarefully(stCarefulRead& read) {
    HandOverCarefulBatch(read);
    ReportFiledBatches(read.pool, true);
}

inline void ThreeML::EndCarefulSection(stCarefulRead& read) {
    if (read.pSection != nullptr) {
        // The tempo finder walks the sections as read, in input order;
        // only while it looks is the text made on this thread, else the
        // worker that files the section makes it.
        TracedText& traced = read.pSection->Traced();
        if (GetFindTempo() && !bTempoFound) {
            if (pOriginSink != nullptr) pTempoTraced = &traced;
            PreFilters(traced.Text());
            pTempoTraced = nullptr;
        }
        read.nBatchBytes += traced.KeptBytes();
        read.pSection = nullptr;
        if (read.nBatchBytes >= read.nBatchBytesAtMost) HandOverCarefulBatch(read);
    } else if (read.pTokenSection != nullptr) {
        // A reserved section is filed in its turn, after every channel
        // section before it.
        CatchUpCarefully(read);
        StoreSection(std::move(read.pTokenSection), std::move(read.pTokenVector),
                     read.sectionMML.View());
    }
    read.sectionMML.Clear();
}

inline bool ThreeML::KeepPlainLinesCarefully(stCarefulRead& read) {
    // Most lines of a channel section are plain MML: data or blank, their
    // whole text their value, and no note to take of them. The whole lines
    // of the read buffer up to the first that is not are kept at once.
    if (read.pSection == nullptr || read.bVerbose) return false;
    const std::string_view svLines = in.PeekLines();
    std::size_t nLines = 0;
    const std::size_t nPlain = PlainLinesLength(svLines.data(), svLines.size(), nLines);
    if (nPlain == 0) return false;
    read.pSection->Traced().KeepAndAddLines(read.nLine + 1, svLines.substr(0, nPlain), nLines);
    read.nLine += static_cast<long>(nLines);
    in.Skip(nPlain);
    return true;
}

inline bool ThreeML::KeepPlainLineCarefully(stCarefulRead& read, std::string_view svLine) {
    if (read.pSection == nullptr || read.bVerbose || HoldsLineMarker(svLine.data(), svLine.size()))
        return false;
    if (!IsBlankLine(svLine)) {
        // A line longer than the read buffer is taken from the reader
        // when it is the first the section keeps.
        TracedText& traced = read.pSection->Traced();
        if (!in.LastLineSpilled() ||
            !traced.TakeAndAddLine(read.nLine, in.SpilledLine(), svLine.size())) {
            traced.KeepAndAddLine(read.nLine, svLine);
        }
    }
    return true;
}

inline void ThreeML::ReadLineCarefully(stCarefulRead& read, std::string_view svLine) {
    read.strToken.assign(svLine.data(), svLine.size());
    charcase(read.strToken, UPPERCASE);
    if (read.bVerbose) console << read.strToken << '\n';

    const TokenType tokenType = CheckToken(read.strToken);
    switch (tokenType) {
        case TOKEN_TYPE_SECTION:
            StartCarefulSection(read, svLine);
            break;
        case TOKEN_TYPE_DATA:
        case TOKEN_TYPE_OPEN_MULTI_LINES_REMARKS:
        case TOKEN_TYPE_CLOSE_MULTI_LINES_REMARKS:
            if (!read.bSectionSeen) {
                read.bSyntaxError = true;
                console << "Syntax error. Undefined section\n";
                ReportAt(read.nLine, svLine.find_first_not_of(' ') + 1, DIAGNOSTIC_KIND_SYNTAX,
                         svLine, true);
            } else if (read.pSection == nullptr) {
                ExtractTokenValue(tokenType, read.strToken, read.dataToken);
                AppendMML(read.sectionMML, read.dataToken.strValue);
            } else {
                KeepValueCarefully(read, svLine, tokenType);
            }
            break;
        case TOKEN_TYPE_ONE_LINE_REMARKS:
            if (read.pSection != nullptr) {
                const Pos nFirst = svLine.find_first_not_of(' ');
                if (nFirst < svLine.find("//")) {
                    read.pSection->Note(read.nLine, nFirst + 1, DIAGNOSTIC_KIND_REMARK,
                                        read.pSection->Traced().KeepLine(read.nLine, svLine));
                }
            }
            break;
        default:
            break;
    }
}

inline void ThreeML::StartCarefulSection(stCarefulRead& read, std::string_view svLine) {
    EndCarefulSection(read);
    read.bSectionSeen = true;
    read.pTokenVector = std::make_unique<TokenVector>();
    read.pTokenSection = std::make_unique<stToken>();
    ExtractTokenValue(TOKEN_TYPE_SECTION, read.strToken, *read.pTokenSection);
    const Pos nBracket = svLine.find('[');
    const bool bRemarkInFront = svLine.find("//") < nBracket || svLine.find("/*") < nBracket;
    if (IsReservedSection(read.pTokenSection->strKey)) {
        if (bRemarkInFront) {
            CatchUpCarefully(read);
            ReportAt(read.nLine, nBracket + 1, DIAGNOSTIC_KIND_SECTION, svLine);
        }
        return;
    }
    if (read.pBatch == nullptr) {
        read.pBatch = read.pool.Fresh();
        if (read.bAhead && read.pBatch->Part() == nullptr) {
            read.pBatch->TellAheadTo(
                read.pFirstPart != nullptr ? std::move(read.pFirstPart) : pDiagnosticSink->Fork(),
                strInputFileName);
        }
    }
    TracedSection& section = read.pBatch->Add();
    read.pSection = &section;
    ++read.nSectionsRead;
    section.Start(std::move(read.pTokenSection), std::move(read.pTokenVector), read.nSectionsRead,
                  GetRemoveInstruments(), pOriginSink, !bDiagnosticsQuiet);
    const bool bUnplayed = read.nSectionsRead > TracedSection::kPlayedChannels;
    if (bRemarkInFront || bUnplayed) {
        const std::size_t nIndex = section.Traced().KeepLine(read.nLine, svLine);
        if (bRemarkInFront) section.Note(read.nLine, nBracket + 1, DIAGNOSTIC_KIND_SECTION, nIndex);
        if (bUnplayed) section.Note(read.nLine, nBracket + 1, DIAGNOSTIC_KIND_UNPLAYED, nIndex);
    }
}

inline void ThreeML::KeepValueCarefully(stCarefulRead& read, std::string_view svLine,
                                        TokenType tokenType) {
    TracedText& traced = read.pSection->Traced();
    const std::size_t nIndex = traced.KeepLine(read.nLine, svLine);
    const auto value = LineValue(tokenType, svLine);
    for (const std::string_view svPiece : {value.first, value.second}) {
        if (svPiece.empty()) continue;
        traced.AddPiece(nIndex, static_cast<std::size_t>(svPiece.data() - svLine.data()),
                        svPiece.size());
    }
    if (tokenType == TOKEN_TYPE_OPEN_MULTI_LINES_REMARKS) {
        // The close must follow the whole opening marker.
        const Pos nOpen = svLine.find("/*");
        if (svLine.find("*/", nOpen + 2) == std::string_view::npos) {
            read.pSection->Note(read.nLine, nOpen + 1, DIAGNOSTIC_KIND_BLOCK_REMARK, nIndex);
        }
    }
}

bool ThreeML::EndCarefulRead(stCarefulRead& read) {
    const bool bReadError = ReportReadError();
    // The section a read error cut short is not filed; those before it are,
    // and then what was told of its header.
    std::unique_ptr<TracedSection> pCut;
    if (bReadError && read.pSection != nullptr) pCut = read.pBatch->TakeLast();
    if (!read.bSyntaxError && !bReadError) EndCarefulSection(read);
    CatchUpCarefully(read);
    if (pCut != nullptr) {
        pCut->FileHeaderOnly();
        diagnostic.strFile = strInputFileName;
        pCut->Tell(*pDiagnosticSink, diagnostic, pCut->Diagnostics());
    }
    if (read.bSyntaxError || bReadError) {
        Clear();
    } else if (GetFindTempo() && !bTempoFound) {
        // Only a whole score tells that no channel section holds a tempo.
        ReportAt(0, 0, DIAGNOSTIC_KIND_TEMPO, {});
    }
    in.Close();
    return !read.bSyntaxError && !bReadError;
}

void ThreeML::ReportFiledBatches(OrderedPool<SectionBatch>& pool, bool bAll) {
    while (std::unique_ptr<SectionBatch> pDone = pool.Take(bAll)) {
        if (pDone->Part() != nullptr) pDiagnosticSink->Join(*pDone->Part());
        diagnostic.strFile = strInputFileName;
        for (std::size_t nIndex = 0; nIndex < pDone->Size(); ++nIndex) {
            TracedSection& section = (*pDone)[nIndex];
            // What the worker did not tell ahead is told now.
            section.Tell(*pDiagnosticSink, diagnostic, section.Diagnostics());
            strFiltered.swap(section.Filtered());
            if (pOriginSink != nullptr) {
                std::swap(sectionSpans, section.Origins());
            }
            StoreFilteredSection(section.TakeTokenSection(), section.TakeTokenVector());
        }
        pDone->Clear();
        pool.Keep(std::move(pDone));
    }
}

void ThreeML::ReportAt(long nLine, std::size_t nColumn, DiagnosticKind kind,
                       std::string_view svLine, bool bError) {
    diagnostic.strFile = strInputFileName;
    diagnostic.nLine = nLine;
    diagnostic.nColumn = static_cast<long>(nColumn);
    diagnostic.nLength = 0;
    diagnostic.kind = kind;
    diagnostic.bError = bError;
    diagnostic.strText = DiagnosticNoteText(kind);
    pDiagnosticSink->Report(diagnostic, svLine);
}
