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

bool ThreeML::CompileReporting() {
    // Asked only for origins, the careful path tells its diagnostics nowhere.
    QuietSink quiet;
    const bool bQuiet = pDiagnosticSink == nullptr;
    bDiagnosticsQuiet = bQuiet;
    if (bQuiet) pDiagnosticSink = &quiet;
    const bool bCompiled = CompileCarefully();
    if (bQuiet) pDiagnosticSink = nullptr;
    return bCompiled;
}

bool ThreeML::CompileCarefully() {
    // A sink that takes diagnostics only as they come gets them in the order
    // of the reading too: every section is filed when the next one starts,
    // on this thread.
    std::unique_ptr<DiagnosticSink> pFirstPart = pDiagnosticSink->Fork();
    const bool bAhead = pFirstPart != nullptr;
    const std::size_t nBatchBytesAtMost = bAhead ? kBatchBytes : 0;
    OrderedPool<SectionBatch> pool(bAhead ? OrderedPool<SectionBatch>::WorkersFor(kMostWorkers) : 0,
                                   kBatchesWaiting, kBytesWaiting,
                                   [](SectionBatch& batch) { batch.File(); });
    std::unique_ptr<SectionBatch> pBatch;
    std::size_t nBatchBytes = 0;
    // The channel section being read, the last of `pBatch`; null in a
    // reserved section and before the first section.
    TracedSection* pSection = nullptr;
    int nSectionsRead = 0;
    const bool bRemoveInstruments = GetRemoveInstruments();
    auto handOver = [&]() {
        if (pBatch == nullptr) return;
        pool.Give(std::move(pBatch), nBatchBytes);
        nBatchBytes = 0;
        ReportFiledBatches(pool, false);
    };
    // Everything of the channel sections read so far is reported and filed.
    auto catchUp = [&]() {
        handOver();
        ReportFiledBatches(pool, true);
    };

    std::string strToken;
    stToken dataToken;
    std::unique_ptr<stToken> pTokenSection;
    std::unique_ptr<TokenVector> pTokenVector;
    // The MML of a reserved section, kept as the plain compile stage keeps it.
    SectionText sectionMML;
    bool bSectionSeen = false;
    auto fileSection = [&]() {
        if (pSection != nullptr) {
            // The tempo finder walks the sections as read, in input order;
            // only while it looks is the text made on this thread, else the
            // worker that files the section makes it.
            if (GetFindTempo() && !bTempoFound) {
                if (pOriginSink != nullptr) pTempoTraced = &pSection->Traced();
                PreFilters(pSection->Traced().Text());
                pTempoTraced = nullptr;
            }
            nBatchBytes += pSection->Traced().KeptBytes();
            pSection = nullptr;
            if (nBatchBytes >= nBatchBytesAtMost) handOver();
        } else if (pTokenSection != nullptr) {
            // A reserved section is filed in its turn, after every channel
            // section before it.
            catchUp();
            FileSection(std::move(pTokenSection), std::move(pTokenVector), sectionMML.View());
        }
        sectionMML.Clear();
    };
    bool bSyntaxError = false;
    nChannelId = 0;
    bHeaderWritten = false;
    const bool bVerbose = GetVerbose();
    long nLine = 0;
    while (in.Good()) {
        // Most lines of a channel section are plain MML: data or blank, their
        // whole text their value, and no note to take of them. The whole lines
        // of the read buffer up to the first that is not are kept at once.
        if (pSection != nullptr && !bVerbose) {
            const std::string_view svLines = in.PeekLines();
            std::size_t nLines = 0;
            const std::size_t nPlain = PlainLinesLength(svLines.data(), svLines.size(), nLines);
            if (nPlain > 0) {
                pSection->Traced().KeepAndAddLines(nLine + 1, svLines.substr(0, nPlain), nLines);
                nLine += static_cast<long>(nLines);
                in.Skip(nPlain);
                continue;
            }
        }
        const std::string_view svLine = in.ReadLineView();
        ++nLine;
        if (pSection != nullptr && !bVerbose && !HoldsLineMarker(svLine.data(), svLine.size())) {
            if (!IsBlankLine(svLine)) {
                // A line longer than the read buffer is taken from the reader
                // when it is the first the section keeps.
                TracedText& traced = pSection->Traced();
                if (!in.LastLineSpilled() ||
                    !traced.TakeAndAddLine(nLine, in.SpilledLine(), svLine.size())) {
                    traced.KeepAndAddLine(nLine, svLine);
                }
            }
            continue;
        }
        strToken.assign(svLine.data(), svLine.size());
        charcase(strToken, UPPERCASE);
        if (bVerbose) console << strToken << '\n';

        const TokenType tokenType = CheckToken(strToken);
        switch (tokenType) {
            case TOKEN_TYPE_SECTION: {
                fileSection();
                bSectionSeen = true;
                pTokenVector = std::make_unique<TokenVector>();
                pTokenSection = std::make_unique<stToken>();
                ExtractTokenValue(tokenType, strToken, *pTokenSection);
                const Pos nBracket = svLine.find('[');
                const bool bRemarkInFront =
                    svLine.find("//") < nBracket || svLine.find("/*") < nBracket;
                if (IsReservedSection(pTokenSection->strKey)) {
                    if (bRemarkInFront) {
                        catchUp();
                        ReportAt(nLine, nBracket + 1, DIAGNOSTIC_KIND_SECTION, svLine);
                    }
                    break;
                }
                if (pBatch == nullptr) {
                    pBatch = pool.Fresh();
                    if (bAhead && pBatch->Part() == nullptr) {
                        pBatch->TellAheadTo(
                            pFirstPart != nullptr ? std::move(pFirstPart) : pDiagnosticSink->Fork(),
                            strInputFileName);
                    }
                }
                pSection = &pBatch->Add();
                ++nSectionsRead;
                pSection->Start(std::move(pTokenSection), std::move(pTokenVector), nSectionsRead,
                                bRemoveInstruments, pOriginSink, !bDiagnosticsQuiet);
                const bool bUnplayed = nSectionsRead > TracedSection::kPlayedChannels;
                if (bRemarkInFront || bUnplayed) {
                    const std::size_t nIndex = pSection->Traced().KeepLine(nLine, svLine);
                    if (bRemarkInFront)
                        pSection->Note(nLine, nBracket + 1, DIAGNOSTIC_KIND_SECTION, nIndex);
                    if (bUnplayed)
                        pSection->Note(nLine, nBracket + 1, DIAGNOSTIC_KIND_UNPLAYED, nIndex);
                }
                break;
            }
            case TOKEN_TYPE_DATA:
            case TOKEN_TYPE_OPEN_MULTI_LINES_REMARKS:
            case TOKEN_TYPE_CLOSE_MULTI_LINES_REMARKS:
                if (!bSectionSeen) {
                    bSyntaxError = true;
                    console << "Syntax error. Undefined section\n";
                    ReportAt(nLine, svLine.find_first_not_of(' ') + 1, DIAGNOSTIC_KIND_SYNTAX,
                             svLine, true);
                } else if (pSection == nullptr) {
                    ExtractTokenValue(tokenType, strToken, dataToken);
                    AppendMML(sectionMML, dataToken.strValue);
                } else {
                    TracedText& traced = pSection->Traced();
                    const std::size_t nIndex = traced.KeepLine(nLine, svLine);
                    const auto value = LineValue(tokenType, svLine);
                    for (const std::string_view svPiece : {value.first, value.second}) {
                        if (svPiece.empty()) continue;
                        traced.AddPiece(nIndex,
                                        static_cast<std::size_t>(svPiece.data() - svLine.data()),
                                        svPiece.size());
                    }
                    if (tokenType == TOKEN_TYPE_OPEN_MULTI_LINES_REMARKS) {
                        // The close must follow the whole opening marker.
                        const Pos nOpen = svLine.find("/*");
                        if (svLine.find("*/", nOpen + 2) == std::string_view::npos) {
                            pSection->Note(nLine, nOpen + 1, DIAGNOSTIC_KIND_BLOCK_REMARK, nIndex);
                        }
                    }
                }
                break;
            case TOKEN_TYPE_ONE_LINE_REMARKS:
                if (pSection != nullptr) {
                    const Pos nFirst = svLine.find_first_not_of(' ');
                    if (nFirst < svLine.find("//")) {
                        pSection->Note(nLine, nFirst + 1, DIAGNOSTIC_KIND_REMARK,
                                       pSection->Traced().KeepLine(nLine, svLine));
                    }
                }
                break;
            default:
                break;
        }
        if (bSyntaxError) {
            ReportSyntaxErrorEnd();
            break;
        }
    }

    const bool bReadError = ReportReadError();
    // The section a read error cut short is not filed; those before it are,
    // and then what was told of its header.
    std::unique_ptr<TracedSection> pCut;
    if (bReadError && pSection != nullptr) pCut = pBatch->TakeLast();
    if (!bSyntaxError && !bReadError) fileSection();
    catchUp();
    if (pCut != nullptr) {
        pCut->FileHeaderOnly();
        diagnostic.strFile = strInputFileName;
        pCut->Tell(*pDiagnosticSink, diagnostic, pCut->Diagnostics());
    }
    if (bSyntaxError || bReadError) {
        Clear();
    } else if (GetFindTempo() && !bTempoFound) {
        // Only a whole score tells that no channel section holds a tempo.
        ReportAt(0, 0, DIAGNOSTIC_KIND_TEMPO, {});
    }
    in.Close();
    return !bSyntaxError && !bReadError;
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
            FileFilteredSection(section.TakeTokenSection(), section.TakeTokenVector());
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
