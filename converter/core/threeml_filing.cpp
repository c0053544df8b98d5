// Filing a section, what both paths of the compile stage do with each one they
// have read: a channel section is numbered, recorded in the channel table and
// written out at once when the beginning of the MSD file is already written;
// and the messages that end a compile stage that failed.
#include <string_view>

#include "converter/core/threeml.h"
#include "converter/plain/blockfilters.h"
#include "converter/plain/plainbatch.h"
#include "converter/plain/plainline.h"

void ThreeML::StoreSection(std::unique_ptr<stToken> pTokenSection,
                           std::unique_ptr<TokenVector> pTokenVector, std::string_view svMML) {
    if (pTokenVector == nullptr || pTokenSection == nullptr) return;
    if (IsReservedSection(pTokenSection->strKey)) {
        if (!svMML.empty())
            pTokenVector->push_back(stToken{DATA_TYPE_VALUE, {}, std::string(svMML)});
        AddToken(std::move(pTokenSection), std::move(pTokenVector));
        return;
    }
    // The tempo is looked for in the MML as read, then the section goes
    // through the filter chain while its MML is still in the cache.
    PreFilters(svMML);
    const std::size_t nFiltered =
        FilterChannelText(svMML, GetRemoveInstruments(), pOriginSink == nullptr, strFiltered);
    StoreFilteredText(std::move(pTokenSection), std::move(pTokenVector),
                      std::string_view(strFiltered.data(), nFiltered));
}

std::size_t ThreeML::FilterChannelText(std::string_view svMML, bool bRemoveInstruments,
                                       bool bOnePass, std::string& strBuffer) {
    // Its MML holds no spaces, so the chain's first step, deleting them, is
    // skipped. Most sections take the chain in one pass, straight from the
    // MML as read; one with a tilde, or with instruments removed, takes it
    // filter by filter. One search of the library's finds a tilde before the
    // pass does work it would drop. The pass writes into the buffer, which
    // only grows, so that only its growth is ever cleared.
    if (bOnePass && !bRemoveInstruments && svMML.find('~') == std::string_view::npos) {
        const std::size_t nRoom = svMML.size() + 32;
        if (strBuffer.size() < nRoom) strBuffer.resize(nRoom);
        const char* const pEnd = FilterInOnePass(svMML.data(), svMML.size(), &strBuffer[0]);
        if (pEnd != nullptr) return static_cast<std::size_t>(pEnd - strBuffer.data());
    }
    strBuffer.assign(svMML.data(), svMML.size());
    FilterChannelMML(strBuffer, bRemoveInstruments);
    return strBuffer.size();
}

void ThreeML::FilterBatch(PlainBatch& batch, bool bRemoveInstruments) {
    // The filtered text of a section is never longer than its MML: each one
    // lands after the one before it, with the room the one pass needs.
    std::string& strOut = batch.Filtered();
    const std::size_t nRoom = batch.MML().View().size() + 32;
    if (strOut.size() < nRoom) strOut.resize(nRoom);
    std::string& strScratch = batch.Scratch();
    std::size_t nPos = 0;
    for (std::size_t nIndex = 0; nIndex < batch.Size(); ++nIndex) {
        PlainBatch::stSection& section = batch[nIndex];
        const std::string_view svMML = batch.MMLOf(section);
        const char* pEnd = nullptr;
        if (!bRemoveInstruments && svMML.find('~') == std::string_view::npos)
            pEnd = FilterInOnePass(svMML.data(), svMML.size(), &strOut[nPos]);
        std::size_t nFiltered = 0;
        if (pEnd != nullptr) {
            nFiltered = static_cast<std::size_t>(pEnd - (strOut.data() + nPos));
        } else {
            strScratch.assign(svMML.data(), svMML.size());
            FilterChannelMML(strScratch, bRemoveInstruments);
            nFiltered = strScratch.size();
            strOut.replace(nPos, nFiltered, strScratch);
        }
        section.nFilteredStart = nPos;
        section.nFilteredSize = nFiltered;
        nPos += nFiltered;
    }
}

void ThreeML::StoreFilteredText(std::unique_ptr<stToken> pTokenSection,
                                std::unique_ptr<TokenVector> pTokenVector,
                                std::string_view svFiltered) {
    if (bHeaderWritten && pOriginSink == nullptr) {
        // Written at once from where the chain left it; the buffer keeps its
        // size for the next section.
        AddToken(std::move(pTokenSection), std::move(pTokenVector));
        WriteSection(compiledMML.back().first->strKey, svFiltered);
        compiledMML.pop_back();
        return;
    }
    if (svFiltered.data() == strFiltered.data()) {
        strFiltered.resize(svFiltered.size());
    } else {
        strFiltered.assign(svFiltered.data(), svFiltered.size());
    }
    StoreFilteredSection(std::move(pTokenSection), std::move(pTokenVector));
}

void ThreeML::StoreFilteredSection(std::unique_ptr<stToken> pTokenSection,
                                   std::unique_ptr<TokenVector> pTokenVector) {
    AddToken(std::move(pTokenSection), std::move(pTokenVector));
    const auto& filed = compiledMML.back();
    if (bHeaderWritten) {
        // Written at once, and not kept: a score's size in memory does not
        // grow with its length.
        WriteSection(filed.first->strKey, strFiltered,
                     pOriginSink != nullptr ? &sectionSpans : nullptr);
        compiledMML.pop_back();
        return;
    }
    if (pOriginSink != nullptr) {
        filedSpans.push_back(std::move(sectionSpans));
        sectionSpans.Clear();
    }
    // Kept until written: the section takes the filtered text itself.
    if (!strFiltered.empty()) {
        filed.second->push_back(stToken{DATA_TYPE_VALUE, {}, std::move(strFiltered)});
        strFiltered.clear();
    }
    if (HeaderKnown()) WriteHeaderAndFiledSections();
}

void ThreeML::AddToken(std::unique_ptr<stToken> pTokenSection,
                       std::unique_ptr<TokenVector> pTokenVector) {
    if (pTokenVector == nullptr || pTokenSection == nullptr) return;
    if (!IsReservedSection(pTokenSection->strKey)) {
        pTokenSection->strKey = "CH" + std::to_string(nChannelId + 1);
        // Positions only grow: the new entry goes at the end of the table.
        channels.emplace_hint(channels.end(), nChannelId, pTokenSection->strKey);
        ++nChannelId;
    }
    compiledMML.emplace_back(std::move(pTokenSection), std::move(pTokenVector));
}

void ThreeML::AppendMML(SectionText& sectionMML, std::string_view svValue) {
    // Every reader of a section's MML deletes its spaces first: they are
    // deleted here, once, while the value is copied.
    sectionMML.Commit(
        CopyUpperWithoutSpaces(svValue.data(), svValue.size(), sectionMML.Reserve(svValue.size())));
}

void ThreeML::ReportSyntaxErrorEnd() {
    console << "The input MML file has errors. Unable to generate output MML file\n";
}

bool ThreeML::ReportReadError() {
    // A read error leaves the score incomplete: it must not become an MSD file.
    if (!in.Failed()) return false;
    console << "MML.Compile() - Error to read MML input file [" << strInputFileName << "]";
    return true;
}
