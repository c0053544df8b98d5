// Converting the scores dropped on the program, and telling the user of each.
#include "frontend/windowrun.h"

#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/conversion.h"
#include "conversion/diagnosticprinter.h"
#include "conversion/filestore.h"
#include "frontend/diagnosticreport.h"
#include "frontend/driver.h"
#include "util/platform/wholename.h"

namespace {

// The words of a double-click, or of options without a score.
constexpr const char* kDropWords =
    "No score was given. To convert a score, drop it on quillbeat.exe in Explorer:\n"
    "its MSD file is written beside it, named after it with .msd appended. Several\n"
    "scores may be dropped at once. To convert them with options, drop them on a\n"
    ".bat file beside quillbeat.exe that gives them, such as nocturne.bat (see\n"
    "README.txt). quillbeat.exe -h, run from a console, shows the options.\n";

// The most errors kept to be shown; a syntax error ends the conversion.
constexpr std::size_t kMostErrorsShown = 16;

// The console as the conversions write it, minding whether its last byte
// ended a line: a message of the converter may end without one.
class LineMinder : public std::streambuf {
  public:
    // Keeps the pointer without owning it, so the console's buffer must outlive this object.
    explicit LineMinder(std::streambuf* pConsole) : pTo(pConsole) {}
    bool MidLine() const { return bMidLine; }

  protected:
    // No put area is ever set, so single characters come through here one by one and none waits
    // unseen in this buffer. An end-of-file argument carries no character: it is answered as
    // success and leaves the line state alone.
    int_type overflow(int_type ch) override {
        if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
        bMidLine = traits_type::to_char_type(ch) != '\n';
        return pTo->sputc(traits_type::to_char_type(ch));
    }
    std::streamsize xsputn(const char* pBytes, std::streamsize nSize) override {
        // Only the last byte of a piece matters. An empty piece must not change the state, and has
        // no last byte to read.
        if (nSize > 0) bMidLine = pBytes[nSize - 1] != '\n';
        return pTo->sputn(pBytes, nSize);
    }
    // Passes a flush on to the console's own buffer, where the bytes may still be held.
    int sync() override { return pTo->pubsync(); }

  private:
    std::streambuf* pTo;
    bool bMidLine = false;
};

// The diagnostics of one score: rendered as "-w" renders them when it was
// given, counted always, and the errors kept with their source lines.
class ToldReport : public DiagnosticReport {
  public:
    // A null stream is given when "-w" is absent: the diagnostics are then counted but not
    // printed.
    explicit ToldReport(std::ostream* pErrorStream)
        : DiagnosticReport(pErrorStream, nullptr, true) {}

    void Report(const stDiagnostic& diagnostic, std::string_view svSourceLine) override {
        // Errors beyond the limit are not kept, but still reach the base class below.
        if (diagnostic.bError && errorRecords.size() < kMostErrorsShown) {
            errorRecords.push_back(diagnostic);
            // The text is copied because the record is read after the conversion, when the line
            // behind the view may be gone.
            errorRecords.back().strSourceLine.assign(svSourceLine.data(), svSourceLine.size());
        }
        DiagnosticReport::Report(diagnostic, svSourceLine);
    }

    // The counts include the errors, so these are taken off again: counts of 3, 0 and 2 with one
    // error among them give 4.
    long Warnings() const {
        long nAll = 0;
        for (const long nCount : Counts()) nAll += nCount;
        return nAll - Errors();
    }

    std::vector<stDiagnostic> errorRecords;
};

// `strArg` as a console takes it back as one argument.
std::string Quoted(const std::string& strArg) {
    // Plain names stay bare, and anything with a space or a character special to a console is
    // quoted: nocturne.mml is unchanged, while my song.mml gains quotes. An empty argument needs
    // them too, or it would vanish from the command.
    if (!strArg.empty() && strArg.find_first_of(" \t&()[]{}^=;!'+,`~%\"") == std::string::npos)
        return strArg;
    return "\"" + strArg + "\"";
}

// The command that converts `strScore` with the options of `ui`, and "-w";
// the names in it are whole, so that it runs in any folder.
template <typename WholeName>
std::string WarningCommand(const TUI& ui, const std::string& strScore, WholeName wholeName) {
    // Rebuilt from the parsed fields, not from the arguments as typed, so a new option must be
    // added here as well. With "-ft" and a name left as it is, a.mml gives "quillbeat.exe -w -ft
    // a.mml".
    std::string strCommand = "quillbeat.exe -w";
    if (ui.GetFindTempo()) strCommand += " -ft";
    if (ui.GetVerbose()) strCommand += " -v";
    if (ui.HasCustomMML()) strCommand += " -ac " + Quoted(ui.GetCustomMML());
    if (ui.HasCustomMMLFileName())
        strCommand += " -acf " + Quoted(wholeName(ui.GetCustomMMLFileName()));
    if (ui.GetRemoveInstruments()) strCommand += " -ri";
    if (!ui.GetRemarks()) strCommand += " -rc";
    if (ui.GetMap()) strCommand += " -map";
    // The getter falls back to a name made from the last score, so without this test that name
    // would be given as "-of" for other scores too.
    if (ui.HasOutputFileName()) strCommand += " -of " + Quoted(wholeName(ui.GetOutputFileName()));
    return strCommand + ' ' + Quoted(wholeName(strScore));
}

// Only 1 takes the first form: "1 score", but "0 scores" and "2 scores".
std::string Plural(long nCount, const char* szOne, const char* szMore) {
    return std::to_string(nCount) + ' ' + (nCount == 1 ? szOne : szMore);
}

}  // namespace

int RunInOwnWindow(const ArgV& args, std::ostream& console, std::ostream& errors,
                   const ConversionRequest& where) {
    const TUI ui(args);
    const std::vector<std::string>& scores = ui.GetInputFileNames();
    // Without a score even "-h" or a wrong option passes this test and gets the drop instructions
    // below.
    if (!scores.empty() && (ui.HasInvalidArguments() || ui.GetHelp()))
        return RunProgram(args, console, &errors, where);
    // Both the program's own words and the converter's go through this stream; text written
    // straight to the console would escape the line check. The minder is declared first so that it
    // outlives the stream.
    LineMinder minder(console.rdbuf());
    std::ostream shown(&minder);
    TUI::ShowHeader(shown);
    if (scores.empty()) {
        shown << kDropWords;
        shown.flush();
        // A double-click gives no arguments and is no error; options without a score are.
        return args.empty() ? EXIT_STATUS_OK : EXIT_STATUS_USAGE;
    }
    if (scores.size() > 1 && ui.HasOutputFileName()) {
        shown << "Several scores were given with one -of name, which each would replace:\n"
                 "none was converted. Drop them one at a time, or leave -of out.\n";
        shown.flush();
        return EXIT_STATUS_USAGE;
    }
    // No file store means the disk. Names in a store elsewhere are shown as given, since the
    // system's folders do not apply to them.
    const bool bOnDisk = where.pFiles == nullptr || where.pFiles->OnDisk();
    const auto wholeName = [bOnDisk](const std::string& strName) {
        return bOnDisk ? WholeNameOf(strName) : strName;
    };
    int nWorst = EXIT_STATUS_OK;
    long nConverted = 0;
    for (std::size_t nScore = 0; nScore < scores.size(); ++nScore) {
        if (nScore > 0) shown << '\n';
        // Made afresh for each score, so nothing set for one carries over to the next.
        ConversionRequest request = RequestOfArguments(ui, where);
        // The request arrives with names made from the last score: for a.mml and b.mml both turns
        // would start with b.mml and b.mml.msd. Hence the input is replaced here and a derived
        // output name cleared below.
        request.strInputFileName = scores[nScore];
        // Each score's MSD file is named after it, unless "-of" names it.
        if (!ui.HasOutputFileName()) request.strOutputFileName.clear();
        ToldReport report(ui.GetWarnings() ? &errors : nullptr);
        // Replaces whatever sink the request held, including the null left without "-w", so that
        // changes are counted in either case.
        request.pDiagnostics = &report;
        const int nStatus = Convert(request, shown);
        // Both streams are flushed before the verdict, so that the messages and the "-w" list
        // stand above it.
        shown.flush();
        errors.flush();
        if (minder.MidLine()) shown << '\n';
        const std::string strScore = wholeName(request.strInputFileName);
        const std::string strMsd = wholeName(request.MsdFileName());
        if (nStatus == EXIT_STATUS_OK) {
            ++nConverted;
            shown << "Converted " << strScore << "\ninto " << strMsd << ".\n";
            const long nChanges = report.Warnings();
            if (nChanges == 0) {
                shown << "No change was made to the music as written.\n";
            } else if (ui.GetWarnings()) {
                shown << Plural(nChanges, "change was", "changes were")
                      << " made to the music as written: -w lists "
                      << (nChanges == 1 ? "it" : "them") << " above.\n";
            } else {
                shown << Plural(nChanges, "change was", "changes were")
                      << " made to the music as written. To see each with its line and\n"
                         "column, run from a console (Command Prompt or PowerShell):\n  "
                      << WarningCommand(ui, request.strInputFileName, wholeName) << "\n";
            }
        } else {
            // With "-w" the errors have already gone to the error stream; showing them here would
            // repeat them.
            if (!ui.GetWarnings()) {
                for (const stDiagnostic& error : report.errorRecords)
                    shown << FormatDiagnostic(error);
            }
            shown << "Not converted: " << strScore << "\n" << strMsd << " was not written.\n";
            // A later success does not reset this, so one failed score among five makes the whole
            // run fail.
            nWorst = nStatus;
        }
    }
    // For three scores of which one failed this reads "3 scores: 2 converted, 1 not."
    if (scores.size() > 1) {
        shown << '\n'
              << Plural(static_cast<long>(scores.size()), "score", "scores") << ": " << nConverted
              << " converted, " << static_cast<long>(scores.size()) - nConverted << " not.\n";
    }
    shown.flush();
    return nWorst;
}
