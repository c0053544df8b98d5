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

// What the plain path holds while it reads a score; the members stand in the
// order they are made and go in the reverse one.
struct ThreeML::stPlainRead {
    explicit stPlainRead(ThreeML& conv)
        : bAhead(conv.out.Discardable() && !conv.bOutputDevice && conv.pOriginSink == nullptr),
          pool(bAhead ? OrderedPool<PlainBatch>::WorkersFor(kMostWorkers) : 0, kBatchesWaiting,
               kBytesWaiting,
               [bRemove = conv.GetRemoveInstruments()](PlainBatch& batch) {
                   FilterBatch(batch, bRemove);
               }),
          bVerbose(conv.GetVerbose()) {}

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
    const bool bAhead;
    OrderedPool<PlainBatch> pool;
    std::size_t nInlineBytes = 0;
    std::unique_ptr<PlainBatch> pBatch;
    std::size_t nBatchBytes = 0;
    bool bSyntaxError = false;
    const bool bVerbose;
};

bool ThreeML::CompilePlain() {
    stPlainRead read(*this);
    nChannelId = 0;
    bHeaderWritten = false;
    while (in.Good()) {
        // Inside a section, quiet, most lines are plain MML: a run of them is
        // added in one step, every other line but a section header in another.
        const bool bShortcut = !read.bVerbose && read.pTokenVector != nullptr;
        if (bShortcut) {
            const std::size_t nPlain = AppendPlainLines(*read.pMML, in.PeekLines());
            in.Skip(nPlain);
            if (nPlain > 0) continue;
        }
        const std::string_view svLine = in.ReadLineView();
        if (bShortcut && AppendLine(*read.pMML, svLine)) continue;
        ReadLinePlainly(read, svLine);
        if (read.bSyntaxError) {
            ReportSyntaxErrorEnd();
            break;
        }
    }

    const bool bReadError = ReportReadError();
    if (read.bSyntaxError || bReadError) {
        // What the workers hold is dropped with the pool, unfiled.
        Clear();
    } else {
        EndPlainSection(read);
        CatchUpPlainly(read);
    }
    in.Close();
    return !read.bSyntaxError && !bReadError;
}

// The parts of the read below are inline: the loop keeps them in its body, as
// when they were one function, and pays no call for a line or a section.
inline void ThreeML::ReadLinePlainly(stPlainRead& read, std::string_view svLine) {
    read.strToken.assign(svLine.data(), svLine.size());
    charcase(read.strToken, UPPERCASE);
    if (read.bVerbose) console << read.strToken << '\n';

    const TokenType tokenType = CheckToken(read.strToken);
    switch (tokenType) {
        case TOKEN_TYPE_SECTION:
            EndPlainSection(read);
            read.pTokenVector = std::make_unique<TokenVector>();
            read.pTokenSection = std::make_unique<stToken>();
            ExtractTokenValue(tokenType, read.strToken, *read.pTokenSection);
            StartPlainSection(read);
            break;
        case TOKEN_TYPE_DATA:
        case TOKEN_TYPE_OPEN_MULTI_LINES_REMARKS:
        case TOKEN_TYPE_CLOSE_MULTI_LINES_REMARKS:
            if (read.pTokenVector == nullptr) {
                read.bSyntaxError = true;
                console << "Syntax error. Undefined section\n";
            } else {
                ExtractTokenValue(tokenType, read.strToken, read.dataToken);
                AppendMML(*read.pMML, read.dataToken.strValue);
            }
            break;
        default:
            break;
    }
}

inline void ThreeML::HandOverPlainBatch(stPlainRead& read) {
    if (read.pBatch == nullptr) return;
    read.pool.Give(std::move(read.pBatch), read.nBatchBytes);
    read.nBatchBytes = 0;
    StorePlainBatches(read.pool, false);
}

inline void ThreeML::CatchUpPlainly(stPlainRead& read) {
    HandOverPlainBatch(read);
    StorePlainBatches(read.pool, true);
}

inline void ThreeML::StartPlainSection(stPlainRead& read) {
    if (!read.bAhead || read.nInlineBytes < nPlainBatchBytes ||
        IsReservedSection(read.pTokenSection->strKey)) {
        read.pMML = &read.inlineMML;
        return;
    }
    if (read.pBatch == nullptr) read.pBatch = read.pool.Fresh();
    read.pBatch->Start();
    read.pMML = &read.pBatch->MML();
}

inline void ThreeML::EndPlainSection(stPlainRead& read) {
    // The section being read is the last of `pBatch` when its MML goes there.
    if (read.pMML != &read.inlineMML) {
        // The tempo finder walks the sections as read, in input order.
        const std::string_view svMML =
            read.pBatch->End(std::move(read.pTokenSection), std::move(read.pTokenVector));
        PreFilters(svMML);
        read.nBatchBytes += svMML.size();
        if (read.nBatchBytes >= nPlainBatchBytes) HandOverPlainBatch(read);
    } else if (read.pTokenVector != nullptr && read.pTokenSection != nullptr) {
        // A reserved section is filed in its turn, after every channel
        // section before it.
        const bool bReserved = IsReservedSection(read.pTokenSection->strKey);
        if (bReserved) CatchUpPlainly(read);
        if (!bReserved) read.nInlineBytes += read.inlineMML.View().size();
        StoreSection(std::move(read.pTokenSection), std::move(read.pTokenVector),
                     read.inlineMML.View());
    }
    read.pMML = &read.inlineMML;
    read.inlineMML.Clear();
}

void ThreeML::StorePlainBatches(OrderedPool<PlainBatch>& pool, bool bAll) {
    while (std::unique_ptr<PlainBatch> pDone = pool.Take(bAll)) {
        for (std::size_t nIndex = 0; nIndex < pDone->Size(); ++nIndex) {
            PlainBatch::stSection& section = (*pDone)[nIndex];
            StoreFilteredText(std::move(section.pTokenSection), std::move(section.pTokenVector),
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
