// The compile stage's plain path: the score's lines are read in runs, each
// channel section's MML copied upper-cased and without spaces, and each
// section filed through the tempo finder and the filter chain as it ends; past
// the first sections of a long score, the chain runs on worker threads.
#include <string_view>

#include "converter/core/threeml.h"
#include "converter/plain/plainbatch.h"
#include "converter/plain/plainline.h"
#include "util/orderedpool.h"
#include "util/stringutil.h"

namespace {

// The batches handed over and not yet filed are held to a few, and to this
// many bytes of MML but for one: what waits in memory stays small.
constexpr std::size_t kBatchesWaiting = 16;
constexpr std::size_t kBytesWaiting = 16 * 1024 * 1024;
constexpr std::size_t kMostWorkers = 6;

}  // namespace

bool ThreeML::CompilePlain() {
    std::string strToken;
    // Reused for every data line, so that reading a line allocates nothing.
    stToken dataToken;
    std::unique_ptr<stToken> pTokenSection;
    std::unique_ptr<TokenVector> pTokenVector;
    // The MML of a section filed on this thread; it keeps its memory from
    // section to section.
    SectionText inlineMML;
    // The MML of the section being read: `inlineMML`, or that of `pBatch`,
    // whose last section it is.
    SectionText* pMML = &inlineMML;

    // Once a score has filed a batch's worth of channel sections here, the
    // rest are filtered on workers, a batch at a time, while this thread
    // reads on, and filed here in the order of the file. Only an output that
    // can drop what it was given writes sections before the score is read
    // to its end; the others keep every section until then, filtered, and
    // gain nothing from workers but memory.
    const bool bRemoveInstruments = GetRemoveInstruments();
    const bool bAhead = out.Discardable() && !bOutputDevice && pOriginSink == nullptr;
    OrderedPool<PlainBatch> pool(
        bAhead ? OrderedPool<PlainBatch>::WorkersFor(kMostWorkers) : 0, kBatchesWaiting,
        kBytesWaiting,
        [bRemoveInstruments](PlainBatch& batch) { FilterBatch(batch, bRemoveInstruments); });
    std::size_t nInlineBytes = 0;
    std::unique_ptr<PlainBatch> pBatch;
    std::size_t nBatchBytes = 0;
    auto handOver = [&]() {
        if (pBatch == nullptr) return;
        pool.Give(std::move(pBatch), nBatchBytes);
        nBatchBytes = 0;
        FilePlainBatches(pool, false);
    };
    // Every channel section read so far is filed.
    auto catchUp = [&]() {
        handOver();
        FilePlainBatches(pool, true);
    };
    auto startSection = [&]() {
        if (!bAhead || nInlineBytes < nPlainBatchBytes ||
            IsReservedSection(pTokenSection->strKey)) {
            pMML = &inlineMML;
            return;
        }
        if (pBatch == nullptr) pBatch = pool.Fresh();
        pBatch->Start();
        pMML = &pBatch->MML();
    };
    auto fileSection = [&]() {
        // The section being read is the last of `pBatch` when its MML goes there.
        if (pMML != &inlineMML) {
            // The tempo finder walks the sections as read, in input order.
            const std::string_view svMML =
                pBatch->End(std::move(pTokenSection), std::move(pTokenVector));
            PreFilters(svMML);
            nBatchBytes += svMML.size();
            if (nBatchBytes >= nPlainBatchBytes) handOver();
        } else if (pTokenVector != nullptr && pTokenSection != nullptr) {
            // A reserved section is filed in its turn, after every channel
            // section before it.
            const bool bReserved = IsReservedSection(pTokenSection->strKey);
            if (bReserved) catchUp();
            if (!bReserved) nInlineBytes += inlineMML.View().size();
            FileSection(std::move(pTokenSection), std::move(pTokenVector), inlineMML.View());
        }
        pMML = &inlineMML;
        inlineMML.Clear();
    };
    bool bSyntaxError = false;
    nChannelId = 0;
    bHeaderWritten = false;
    const bool bVerbose = GetVerbose();
    while (in.Good()) {
        // Inside a section, quiet, most lines are plain MML: a run of them is
        // added in one step, every other line but a section header in another.
        const bool bShortcut = !bVerbose && pTokenVector != nullptr;
        if (bShortcut) {
            const std::size_t nPlain = AppendPlainLines(*pMML, in.PeekLines());
            in.Skip(nPlain);
            if (nPlain > 0) continue;
        }
        const std::string_view svLine = in.ReadLineView();
        if (bShortcut && AppendLine(*pMML, svLine)) continue;
        strToken.assign(svLine.data(), svLine.size());
        charcase(strToken, UPPERCASE);
        if (bVerbose) console << strToken << '\n';

        const TokenType tokenType = CheckToken(strToken);
        switch (tokenType) {
            case TOKEN_TYPE_SECTION:
                fileSection();
                pTokenVector = std::make_unique<TokenVector>();
                pTokenSection = std::make_unique<stToken>();
                ExtractTokenValue(tokenType, strToken, *pTokenSection);
                startSection();
                break;
            case TOKEN_TYPE_DATA:
            case TOKEN_TYPE_OPEN_MULTI_LINES_REMARKS:
            case TOKEN_TYPE_CLOSE_MULTI_LINES_REMARKS:
                if (pTokenVector == nullptr) {
                    bSyntaxError = true;
                    console << "Syntax error. Undefined section\n";
                } else {
                    ExtractTokenValue(tokenType, strToken, dataToken);
                    AppendMML(*pMML, dataToken.strValue);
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
    if (bSyntaxError || bReadError) {
        // What the workers hold is dropped with the pool, unfiled.
        Clear();
    } else {
        fileSection();
        catchUp();
    }
    in.Close();
    return !bSyntaxError && !bReadError;
}

void ThreeML::FilePlainBatches(OrderedPool<PlainBatch>& pool, bool bAll) {
    while (std::unique_ptr<PlainBatch> pDone = pool.Take(bAll)) {
        for (std::size_t nIndex = 0; nIndex < pDone->Size(); ++nIndex) {
            PlainBatch::stSection& section = (*pDone)[nIndex];
            FileFilteredText(std::move(section.pTokenSection), std::move(section.pTokenVector),
                             pDone->FilteredOf(section));
        }
        pDone->Clear();
        pool.Keep(std::move(pDone));
    }
}

bool ThreeML::AppendLine(SectionText& sectionMML, std::string_view svLine) {
    const TokenType type = ClassifyLine(svLine);
    if (type == TOKEN_TYPE_SECTION) return false;
    // Letter case moves no marker, so the value is found in the raw line and
    // upper-cased as it is copied; the trimming of its spaces is part of
    // deleting them all.
    const auto value = LineValue(type, svLine);
    AppendMML(sectionMML, value.first);
    AppendMML(sectionMML, value.second);
    return true;
}

std::size_t ThreeML::AppendPlainLines(SectionText& sectionMML, std::string_view svLines) {
    std::size_t nTaken = 0;
    char* const pEnd = CopyLeadingPlainLines(svLines.data(), svLines.size(),
                                             sectionMML.Reserve(svLines.size()), nTaken);
    sectionMML.Commit(pEnd);
    return nTaken;
}
