// The 3MLE converter: reads one score into sections and data tokens (compile)
// and writes one MSD file from them (link), through the filter chain, the
// tempo finder and the custom MML store.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "converter/core/absbase.h"
#include "converter/plain/sectiontext.h"
#include "converter/records/basictypes.h"
#include "converter/records/diagnosticsink.h"
#include "converter/records/origins.h"
#include "util/bytesink.h"
#include "util/bytesource.h"
#include "util/digestsink.h"
#include "util/heldoutput.h"
#include "util/linereader.h"
#include "util/stringindex.h"
#include "util/textwriter.h"

/// Kind of an output channel.
enum ChannelType {
    CHANNEL_TYPE_FM = 0,
    CHANNEL_TYPE_PSG = 1,
    CHANNEL_TYPE_SCC = 2,
};

// The bytes of channel sections the plain path files on its own thread before
// it hands them to workers in batches of as many. A build may set it lower, so
// that the small scores of the tests and the fuzz target take the workers too.
#ifndef QUILLBEAT_PLAIN_BATCH_BYTES
#define QUILLBEAT_PLAIN_BATCH_BYTES (std::size_t{64} * 1024)
#endif

class PlainBatch;
class SectionBatch;
class TracedText;
template <class Job>
class OrderedPool;

class ThreeML : public AbstractBase {
  public:
    /// A converter for the score file named `strInputName` and the MSD file
    /// named `strOutputName`. Messages go to `messages`.
    ThreeML(const std::string& strInputName, const std::string& strOutputName,
            std::ostream& messages = std::cout);
    ~ThreeML() override;
    ThreeML(const ThreeML&) = delete;
    ThreeML& operator=(const ThreeML&) = delete;

    /// Makes Open take the score from `pInput` and send the MSD file to
    /// `pOutput` instead of the named files; the names still appear in messages.
    void UseStreams(std::unique_ptr<ByteSource> pInput, std::unique_ptr<ByteSink> pOutput);

    /// Makes the conversion tell `pSink` (borrowed) every change it makes to
    /// the music as written, and the syntax error; the score then goes through
    /// the careful line-by-line path, which writes the same MSD file.
    void ReportTo(DiagnosticSink* pSink) { pDiagnosticSink = pSink; }

    /// Makes the conversion tell `pSink` (borrowed) where every byte of the
    /// MSD file came from, in the order of the file, as it is written; the
    /// score then goes through the careful path, as with `ReportTo`, and
    /// the MSD file is the same.
    void MapTo(OriginSink* pSink) { pOriginSink = pSink; }

    /// Makes Open send the MSD file through `pHeld` (borrowed, when given):
    /// Close then only seals it, and it replaces the output when the holder
    /// places it. `pDigest`, when given, receives the MSD file's size and
    /// digest once it is sealed.
    void HoldOutput(HeldOutput* pHeld, stByteDigest* pDigest) {
        pHeldOutput = pHeld;
        pOutputDigest = pDigest;
    }

    bool Open() override;
    /// After `Open` of the named files: the score's identity, which no other
    /// output may have; null when the score is not a file.
    const stFileIdentity* InputIdentity() const {
        return bInputIdentity ? &inputIdentity : nullptr;
    }
    /// Closes both files. A complete MSD file replaces the output only here;
    /// false, with a message, when it could not be written in full.
    bool Close() override;

    void AddCustomMML(std::string strCustomMML, int nChannel) override;
    void AddCustomMMLAt(std::string strCustomMML, int nChannel, OriginSource source, long nLine,
                        std::size_t nColumn) override;
    void RemovelAllCustomMML() override;

    /// One channel definition line of the MSD file: the output channel it
    /// names and the zero-based channel section that plays on it (-1 for FMR,
    /// which none plays).
    struct stChannelLine {
        std::string strName;
        int nPosition;
    };
    /// The channel definition lines in the order they are written.
    static std::vector<stChannelLine> ChannelLines();

    /// One section of a score as the compile stage reads it.
    struct stSectionOutline {
        /// The name between the brackets, as written (letter case kept).
        std::string strName;
        /// From 1: the header line and the last line before the next header
        /// (or the score's last line).
        long nHeaderLine = 0;
        long nLastLine = 0;
        /// The header's bytes in the header line: from the column (from 1)
        /// of its "[" for `nHeaderLength` bytes, to its "]" or the line end.
        long nHeaderColumn = 0;
        long nHeaderLength = 0;
        /// One of the two sections that hold no channel.
        bool bReserved = false;
        /// A channel section's content key ("CH3") and the output channels
        /// that play it, none for a section past the played ones; empty for a
        /// reserved section.
        std::string strContentKey;
        std::vector<std::string> playedBy;
    };
    /// The sections of the score `svScore`, read with the compile stage's line
    /// grammar: lines end as in a file, nothing after a byte 26 is read, and
    /// MML before the first header stops the reading as a syntax error does.
    static std::vector<stSectionOutline> Outline(std::string_view svScore);
    /// The MML of every channel section of the score `svScore`, in score
    /// order, as the careful path collects it: its lines' values joined,
    /// upper-cased, without spaces and remarks, each byte traced to the line
    /// and column it was written at. The lines are read as `Outline` reads them.
    static std::vector<TracedText> ChannelSectionsMML(std::string_view svScore);
    /// What `Outline` gives, in one quicker pass that also hands `take` the
    /// MML of each channel section as the compile stage collects it (joined,
    /// upper-cased, without spaces and remarks), with the section's index in
    /// the outline, as the section ends.
    static std::vector<stSectionOutline> OutlineWithMML(
        std::string_view svScore,
        const std::function<void(std::size_t nSection, std::string_view svMML)>& take);

  protected:
    bool Compile() override;
    bool Link() override;

    TokenType CheckToken(const std::string& strToken);
    static void ExtractTokenValue(TokenType type, const std::string& strToken, stToken& token);
    void FilterValue(std::string& strToken);
    /// The filter chain without its two space removals, for a text that holds
    /// no spaces yet.
    void RunFilters(std::string& strToken);
    /// The filter chain with its last space removal, for a channel section's
    /// MML, which holds no spaces.
    void FilterSection(std::string& strText);
    /// `FilterSection` with the options it reads given: it touches nothing
    /// but `strText`, so that it may run on any thread.
    static void FilterChannelMML(std::string& strText, bool bRemoveInstruments);
    /// A channel section's MML, which holds no spaces, through the filter
    /// chain, into the first bytes of `strBuffer`, which only grows while the
    /// chain's one pass writes into it (`bOnePass` lets it); returns how many
    /// bytes the filtered text has. It touches nothing but `strBuffer`, so
    /// that it may run on any thread.
    static std::size_t FilterChannelText(std::string_view svMML, bool bRemoveInstruments,
                                         bool bOnePass, std::string& strBuffer);
    void AddToken(std::unique_ptr<stToken> pTokenSection,
                  std::unique_ptr<TokenVector> pTokenVector);
    void MakeChannel(ChannelType channelType, int nOrdinal);
    static stChannelLine ChannelLine(ChannelType channelType, int nOrdinal);
    void Clear();

  private:
    friend struct ThreeMLTestAccess;

    /// Opens the writer on `pSink`, through the held output when there is one.
    void OpenOutput(std::unique_ptr<ByteSink> pSink);
    void AmpersandFilter(std::string& strToken);
    void CombineQuarterNotesFilter(std::string& strToken);
    void OctaveLowerFilter(std::string& strToken);
    void DotFilter(std::string& strToken);
    void TildeFilter(std::string& strToken);
    void InvalidVolumeFilter(std::string& strToken);
    void InstrumentsFilter(std::string& strToken);
    /// The tempo finder's walk over the channel sections, one section at a
    /// time: called with each channel section's MML, in input order, as the
    /// section is filed.
    void PreFilters(std::string_view svMML);
    /// Stores a section with its MML in `compiledMML`, or writes it out at
    /// once when the beginning of the MSD file is already written.
    void StoreSection(std::unique_ptr<stToken> pTokenSection,
                      std::unique_ptr<TokenVector> pTokenVector, std::string_view svMML);
    /// Stores or writes a channel section whose MML, through the filter
    /// chain and without spaces, is in `strFiltered`.
    void StoreFilteredSection(std::unique_ptr<stToken> pTokenSection,
                              std::unique_ptr<TokenVector> pTokenVector);
    /// `StoreFilteredSection` for the filtered MML `svFiltered`, which may be
    /// the first bytes of `strFiltered`.
    void StoreFilteredText(std::unique_ptr<stToken> pTokenSection,
                           std::unique_ptr<TokenVector> pTokenVector, std::string_view svFiltered);
    /// Puts every section of `batch` through the filter chain, into the
    /// batch's filtered text. It touches nothing but the batch, so that it
    /// may run on any thread.
    static void FilterBatch(PlainBatch& batch, bool bRemoveInstruments);
    /// Prints the closing message of a syntax error.
    void ReportSyntaxErrorEnd();
    /// Prints the read error message if reading the score failed; returns
    /// whether it did.
    bool ReportReadError();
    /// The compile stage's plain path, for a conversion that tells nothing
    /// but its messages.
    bool CompilePlain();
    /// What the plain path holds while it reads a score.
    struct stPlainRead;
    /// Reads `svLine`, which the shortcuts did not take, through the line
    /// grammar.
    void ReadLinePlainly(stPlainRead& read, std::string_view svLine);
    /// Gives the batch being filled, if any, to the workers, and stores the
    /// batches they are done with.
    void HandOverPlainBatch(stPlainRead& read);
    /// Stores every channel section read so far.
    void CatchUpPlainly(stPlainRead& read);
    /// Chooses where the MML of the section just started goes: here, or to
    /// a batch for the workers.
    void StartPlainSection(stPlainRead& read);
    /// Ends the section being read: to its batch, or stored at once.
    void EndPlainSection(stPlainRead& read);
    /// Stores or writes the channel sections of the batches the workers have filtered,
    /// in order: all of them with `bAll`, else those done and as many as the
    /// pool must give back.
    void StorePlainBatches(OrderedPool<PlainBatch>& pool, bool bAll);
    /// The compile stage when changes are reported or origins asked for:
    /// every line is read through the full line grammar, and every byte of a
    /// channel section's MML keeps where it was written. Asked for origins
    /// alone, it tells its diagnostics to a sink that keeps nothing.
    bool CompileCarefully();
    /// What the careful path holds while it reads a score.
    struct stCarefulRead;
    /// The careful compile stage's reading of the score, with a sink to tell.
    bool ReadScoreCarefully();
    /// Gives the batch being filled, if any, to the workers, and reports and
    /// files the batches they are done with.
    void HandOverCarefulBatch(stCarefulRead& read);
    /// Reports and files every channel section read so far.
    void CatchUpCarefully(stCarefulRead& read);
    /// Ends the section being read: a channel section goes to its batch, a
    /// reserved one is filed in its turn.
    void EndCarefulSection(stCarefulRead& read);
    /// Keeps the plain lines of the read buffer in the channel section being
    /// read, at once; false when there are none.
    bool KeepPlainLinesCarefully(stCarefulRead& read);
    /// Keeps `svLine` in the channel section being read when it needs no
    /// line grammar; false, doing nothing, otherwise.
    bool KeepPlainLineCarefully(stCarefulRead& read, std::string_view svLine);
    /// Reads `svLine` through the full line grammar.
    void ReadLineCarefully(stCarefulRead& read, std::string_view svLine);
    /// Starts the section whose header is `svLine`.
    void StartCarefulSection(stCarefulRead& read, std::string_view svLine);
    /// Keeps a data or remark line of kind `tokenType` and its value in the
    /// channel section being read.
    void KeepValueCarefully(stCarefulRead& read, std::string_view svLine, TokenType tokenType);
    /// Ends the reading: files or drops what was read and tells what only a
    /// whole score tells; returns whether the compile stage succeeded.
    bool EndCarefulRead(stCarefulRead& read);
    /// Reports the diagnostics of the batches of channel sections that are
    /// filed, in order, and files their sections: all of them with `bAll`,
    /// else those done and as many as the pool must give back.
    void ReportFiledBatches(OrderedPool<SectionBatch>& pool, bool bAll);
    /// Reports a diagnostic of the score.
    void ReportAt(long nLine, std::size_t nColumn, DiagnosticKind kind, std::string_view svLine,
                  bool bError = false);
    /// True once nothing that the beginning of the MSD file depends on can
    /// change, and what is written can still be dropped on a failure.
    bool HeaderKnown();
    /// Writes the beginning of the MSD file, then the filed channel sections.
    void WriteHeaderAndFiledSections();
    /// Writes a channel section's content line; `pSpans`, when origins are
    /// told, are where its bytes came from.
    void WriteSection(const std::string& strKey, std::string_view svContent,
                      const stSectionOrigins* pSpans = nullptr);
    /// Tells the origin sink where the `nSize` bytes written from column
    /// `nColumn` of the current MSD line on came from; a line feed among them
    /// (written as CR LF) has none and starts the next line.
    void MapWritten(const stTextOrigin& origin, std::string_view svWritten, std::size_t nColumn);
    /// Fills `customMMLLists` from the custom MML variables.
    void CollectCustomMMLLists();
    void FindTempo(std::string_view svToken);

    /// The outline of section header line `strLine`, line `nLine` of its
    /// score, after `nChannelSections` channel sections (counted on).
    static stSectionOutline HeaderOutline(const std::string& strLine, long nLine,
                                          int& nChannelSections,
                                          const std::vector<stChannelLine>& channelLines);
    /// True for the two section names that hold no channel.
    static bool IsReservedSection(const std::string& strKey);
    /// The kind of line `svLine` is; letter case does not change it.
    static TokenType ClassifyLine(std::string_view svLine);
    /// The text, untrimmed, that a data or remark line of kind `type` gives its
    /// section, in up to two pieces; nothing for other kinds.
    static std::pair<std::string_view, std::string_view> LineValue(TokenType type,
                                                                   std::string_view svLine);
    /// Adds a line's value to a section's MML, upper-cased and without spaces.
    static void AppendMML(SectionText& sectionMML, std::string_view svValue);
    /// Adds what a raw score line gives a section to its MML; false, adding
    /// nothing, for a section header.
    static bool AppendLine(SectionText& sectionMML, std::string_view svLine);
    /// Adds the plain lines at the start of `svLines`, whole lines each with
    /// its line feed, to a section's MML; returns how many bytes they took.
    static std::size_t AppendPlainLines(SectionText& sectionMML, std::string_view svLines);

    LineReader in;
    TextWriter out;
    std::string strInputFileName;
    std::string strOutputFileName;
    /// Every section filed and not yet written, in input order. A channel
    /// section's token holds its MML already through the filter chain, so that
    /// it is written as it stands; written, the section is dropped. A reserved
    /// section keeps its MML as read.
    TokenVectorMap compiledMML;
    ChannelMap channels;
    CustomMMLMap customMML;
    int nChannelId = 0;
    int nVarCount = 1;
    bool bTempoFound = false;
    /// The beginning of the MSD file, up to the channels' content, is written.
    bool bHeaderWritten = false;
    /// The section being filed, through the filter chain; reused, and
    /// longer than its text while the chain's one pass uses it.
    std::string strFiltered;
    /// The plain path files this many bytes of channel sections on its own
    /// thread before it hands them to workers in batches of as many bytes,
    /// when the output can drop what it was given.
    std::size_t nPlainBatchBytes = QUILLBEAT_PLAIN_BATCH_BYTES;

    /// Where diagnostics go; null for the plain conversion.
    DiagnosticSink* pDiagnosticSink = nullptr;
    /// The careful path runs for the origins alone: its diagnostics are
    /// neither kept nor told.
    bool bDiagnosticsQuiet = false;
    /// Where the origins of the MSD bytes go; null unless they are asked for.
    OriginSink* pOriginSink = nullptr;
    /// With origins: those of the channel sections filed and not yet written,
    /// in their order, and of the section being filed.
    std::vector<stSectionOrigins> filedSpans;
    stSectionOrigins sectionSpans;
    /// With origins: those of each custom MML variable's text, by position in
    /// `customMML` (none for a text whose origin was not told).
    std::vector<stTextOrigin> customOrigins;
    /// The origin of the text the next new variable is made of.
    stTextOrigin nextOrigin;
    /// While the tempo finder walks a traced section: the section, so that a
    /// tempo found gets its origin.
    const TracedText* pTempoTraced = nullptr;
    stDiagnostic diagnostic;

    std::ostream& console;
    std::unique_ptr<ByteSource> pInputStream;
    stFileIdentity inputIdentity;
    bool bInputIdentity = false;
    std::unique_ptr<ByteSink> pOutputStream;
    /// The MSD file goes to a terminal, a pipe or a device as it is made,
    /// not to a file of its own.
    bool bOutputDevice = false;
    HeldOutput* pHeldOutput = nullptr;
    stByteDigest* pOutputDigest = nullptr;
    /// Each custom MML text to its variable's position in `customMML`, so that
    /// finding the variable of a text costs the same however many there are.
    StringIndex customMMLIndex;
    /// For every custom MML channel number 1 to 17, the names of the variables
    /// that channel plays, each followed by ",", in the variables' order.
    std::array<std::string, 18> customMMLLists;
};
