// The compile stage when the changes to the music are reported. It reads
// every line through the full line grammar, keeps for every byte of a channel
// section's MML the line and column it was written at, runs the reporting
// filter chain and tells each change, the lines whose MML a remark hides,
// the section headers a remark does not hide, the channel sections that play
// on no channel and, with find-tempo, a score without a tempo. The MSD file it
// writes is the plain compile stage's.
#include <algorithm>
#include <string_view>

#include "converter/plainline.h"
#include "converter/threeml.h"
#include "util/stringutil.h"

namespace {

using Pos = std::string_view::size_type;

// The channel sections that play: FM1 to FM9 and the first eight of PSG and SCC.
constexpr int kPlayedChannels = 17;

const char* LineNoteText(DiagnosticKind kind) {
    switch (kind) {
        case DIAGNOSTIC_KIND_SYNTAX:
            return "MML before the first section header; nothing is written";
        case DIAGNOSTIC_KIND_SECTION:
            return "a remark in front of [ does not hide a section header; a new section starts "
                   "here";
        case DIAGNOSTIC_KIND_REMARK:
            return "the MML in front of // is dropped with the remark";
        case DIAGNOSTIC_KIND_BLOCK_REMARK:
            return "/* is not closed on its line; the lines after it are read as MML";
        case DIAGNOSTIC_KIND_TEMPO:
            return "-ft finds no T in any channel section; no tempo is added";
        default:
            return "";
    }
}

}  // namespace

bool ThreeML::CompileReporting() {
    std::string strToken;
    stToken dataToken;
    std::unique_ptr<stToken> pTokenSection;
    std::unique_ptr<TokenVector> pTokenVector;
    // The MML of a reserved section, kept as the plain compile stage keeps it.
    SectionText sectionMML;
    bool bChannelSection = false;
    auto fileSection = [&]() {
        if (bChannelSection) {
            FileTracedSection(std::move(pTokenSection), std::move(pTokenVector));
        } else {
            FileSection(std::move(pTokenSection), std::move(pTokenVector), sectionMML.View());
        }
        sectionMML.Clear();
        traced.Clear();
    };
    bool bSyntaxError = false;
    nChannelId = 0;
    bHeaderWritten = false;
    const bool bVerbose = GetVerbose();
    long nLine = 0;
    while (in.Good()) {
        const std::string_view svLine = in.ReadLineView();
        ++nLine;
        // Most lines of a channel section are plain MML: data or blank, their
        // whole text their value, and no note to take of them.
        if (bChannelSection && !bVerbose && !HoldsLineMarker(svLine.data(), svLine.size())) {
            if (svLine.find_first_not_of(' ') != std::string_view::npos) {
                traced.AddPiece(traced.KeepLine(nLine, svLine), 0, svLine.size());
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
                pTokenVector = std::make_unique<TokenVector>();
                pTokenSection = std::make_unique<stToken>();
                ExtractTokenValue(tokenType, strToken, *pTokenSection);
                bChannelSection = !IsReservedSection(pTokenSection->strKey);
                const Pos nBracket = svLine.find('[');
                if (svLine.find("//") < nBracket || svLine.find("/*") < nBracket) {
                    ReportAt(nLine, nBracket + 1, DIAGNOSTIC_KIND_SECTION, svLine);
                }
                if (bChannelSection && nChannelId + 1 > kPlayedChannels) {
                    diagnostic.strText = "channel section " + std::to_string(nChannelId + 1) +
                                         " plays on no channel; only the first " +
                                         std::to_string(kPlayedChannels) + " are played";
                    ReportAt(nLine, nBracket + 1, DIAGNOSTIC_KIND_UNPLAYED, svLine);
                }
                break;
            }
            case TOKEN_TYPE_DATA:
            case TOKEN_TYPE_OPEN_MULTI_LINES_REMARKS:
            case TOKEN_TYPE_CLOSE_MULTI_LINES_REMARKS:
                if (pTokenVector == nullptr) {
                    bSyntaxError = true;
                    console << "Syntax error. Undefined section\n";
                    ReportAt(nLine, svLine.find_first_not_of(' ') + 1, DIAGNOSTIC_KIND_SYNTAX,
                             svLine, true);
                } else if (!bChannelSection) {
                    ExtractTokenValue(tokenType, strToken, dataToken);
                    AppendMML(sectionMML, dataToken.strValue);
                } else {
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
                            pending.push_back(stPending{nLine, nOpen + 1,
                                                        DIAGNOSTIC_KIND_BLOCK_REMARK, nIndex,
                                                        std::string::npos});
                        }
                    }
                }
                break;
            case TOKEN_TYPE_ONE_LINE_REMARKS:
                if (pTokenVector != nullptr && bChannelSection) {
                    const Pos nFirst = svLine.find_first_not_of(' ');
                    if (nFirst < svLine.find("//")) {
                        pending.push_back(stPending{nLine, nFirst + 1, DIAGNOSTIC_KIND_REMARK,
                                                    traced.KeepLine(nLine, svLine),
                                                    std::string::npos});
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
    if (bSyntaxError || bReadError) {
        pending.clear();
        traced.Clear();
        Clear();
    } else {
        fileSection();
        // Only a whole score tells that no channel section holds a tempo.
        if (GetFindTempo() && !bTempoFound) ReportAt(0, 0, DIAGNOSTIC_KIND_TEMPO, {});
    }
    in.Close();
    return !bSyntaxError && !bReadError;
}

void ThreeML::FileTracedSection(std::unique_ptr<stToken> pTokenSection,
                                std::unique_ptr<TokenVector> pTokenVector) {
    if (pTokenVector == nullptr || pTokenSection == nullptr) return;
    traced.MoveTextInto(strFiltered);
    PreFilters(strFiltered);
    changes.clear();
    RunReportingChain(strFiltered, GetRemoveInstruments(), changes);
    // In the order of the text, the origins are found in one walk; that is
    // the file's order too but where a remark line gives its text twice.
    // Each filter's changes come in that order: only the seven runs are
    // merged, by position, which no two changes share.
    order.clear();
    for (std::size_t nChange = 0; nChange < changes.size(); ++nChange) {
        order.emplace_back(changes[nChange].nPos, nChange);
    }
    std::sort(order.begin(), order.end());
    const std::size_t nNotes = pending.size();
    TracedText::stCursor cursor;
    for (const auto& itOrder : order) {
        const TracedText::stOrigin origin = traced.Origin(itOrder.first, cursor);
        pending.push_back(stPending{origin.nLine, origin.nColumn, changes[itOrder.second].kind,
                                    origin.nIndex, itOrder.second});
    }
    // The file's order: by line, then column, then kind; the same place twice
    // keeps the order of the text. The line notes and the changes are each
    // in that order already, but for a text given twice.
    auto changesPos = [this](const stPending& note) {
        return note.nChange == std::string::npos ? 0 : changes[note.nChange].nPos;
    };
    auto before = [&changesPos](const stPending& a, const stPending& b) {
        if (a.nLine != b.nLine) return a.nLine < b.nLine;
        if (a.nColumn != b.nColumn) return a.nColumn < b.nColumn;
        if (a.kind != b.kind) return a.kind < b.kind;
        return changesPos(a) < changesPos(b);
    };
    const auto itChanges = pending.begin() + static_cast<std::ptrdiff_t>(nNotes);
    if (!std::is_sorted(itChanges, pending.end(), before))
        std::sort(itChanges, pending.end(), before);
    if (nNotes > 0) std::inplace_merge(pending.begin(), itChanges, pending.end(), before);
    for (const stPending& note : pending) {
        if (note.nChange != std::string::npos)
            DescribeChange(changes[note.nChange], diagnostic.strText);
        ReportAt(note.nLine, note.nColumn, note.kind, traced.Line(note.nLineIndex));
    }
    pending.clear();
    remove(strFiltered, ' ');
    FileFilteredSection(std::move(pTokenSection), std::move(pTokenVector));
}

void ThreeML::ReportAt(long nLine, std::size_t nColumn, DiagnosticKind kind,
                       std::string_view svLine, bool bError) {
    diagnostic.strFile = strInputFileName;
    diagnostic.nLine = nLine;
    diagnostic.nColumn = static_cast<long>(nColumn);
    diagnostic.kind = kind;
    diagnostic.bError = bError;
    // The kinds that say something of a byte of the MML, and the numbered
    // channel section, have their text made by the caller.
    if (kind != DIAGNOSTIC_KIND_UNPLAYED &&
        (kind < DIAGNOSTIC_KIND_TIE || kind > DIAGNOSTIC_KIND_INSTRUMENT)) {
        diagnostic.strText = LineNoteText(kind);
    }
    pDiagnosticSink->Report(diagnostic, svLine);
}
