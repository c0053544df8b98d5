// Argument parsing, the header and the help screen.
#include "frontend/tui.h"

#include "conversion/programrun.h"

// Turns the argument list into option fields in one pass, made from the constructor, so an object
// is fully parsed once it exists. Nothing is thrown or printed for wrong arguments: the parser
// leaves a message and a flag, and the caller must ask for them before using the names. The help
// text is static and needs no parsed arguments.
TUI::TUI(const ArgV& argv) {
    ParseArgs(argv);
}

void TUI::ParseArgs(const ArgV& argv) {
    // Carries the pending option from one turn of the loop to the next; a value still awaited
    // after the last argument is an error.
    ExtraParms parms = PARM_NONE;
    for (const std::string& strArg : argv) {
        // An option that takes a value takes the next argument, whatever it is.
        if (parms != PARM_NONE) {
            // The value is not checked against the option names: "-of -v a.mml" writes to a file
            // called "-v" and leaves verbose off.
            if (parms == PARM_CUSTOM_MML) {
                strCustomMML = strArg;
            } else if (parms == PARM_CUSTOM_MML_FILE_NAME) {
                strCustomMMLFileName = strArg;
            } else {
                strOutputFileName = strArg;
            }
            // Cleared after one value, so the argument that follows is read as an option or a
            // score again.
            parms = PARM_NONE;
            continue;
        }
        if (strArg == "-ft") {
            bFindTempo = true;
        } else if (strArg == "-v") {
            bVerbose = true;
        } else if (strArg == "-ri") {
            bRemoveInstruments = true;
        } else if (strArg == "-h") {
            bHelp = true;
        } else if (strArg == "-w") {
            bWarnings = true;
        } else if (strArg == "-map") {
            bMap = true;
        } else if (strArg == "-rc") {
            // The one switch that turns something off: remarks are on unless this is given.
            bRemarks = false;
        } else if (strArg == "-ac") {
            parms = PARM_CUSTOM_MML;
        } else if (strArg == "-acf") {
            parms = PARM_CUSTOM_MML_FILE_NAME;
        } else if (strArg == "-of") {
            parms = PARM_OUTPUT_FILE_NAME;
        } else {
            // A later name replaces an earlier one here, while the list keeps both: "a.mml b.mml"
            // leaves b.mml as the input and two entries in the list. A misspelt option also lands
            // here as a name.
            strInputFileName = strArg;
            inputFileNames.push_back(strArg);
        }
    }

    // An option left without its value is told ahead of a missing score, so "-ac" alone complains
    // of the custom MML and not of the input name.
    switch (parms) {
        case PARM_CUSTOM_MML:
            strLastError = "Invalid custom MML parameter.";
            break;
        case PARM_CUSTOM_MML_FILE_NAME:
            strLastError = "Invalid custom MML file name parameter.";
            break;
        case PARM_OUTPUT_FILE_NAME:
            strLastError = "Invalid output file name parameter.";
            break;
        case PARM_NONE:
            if (strInputFileName.empty()) strLastError = "Invalid input file name parameter.";
            break;
    }
    // The message doubles as the error state, so any new check has to set its text before this
    // line.
    bInvalidArguments = !strLastError.empty();
}

std::string TUI::GetOutputFileName() const {
    // An empty "-of" value counts as none given. The suffix is appended and replaces nothing:
    // song.mml gives song.mml.msd.
    if (!strOutputFileName.empty()) return strOutputFileName;
    return strInputFileName + ".msd";
}

void TUI::ShowHeader(std::ostream& os) {
    ShowProgramHeader(os);
}

void TUI::ShowHelp(std::ostream& os) {
    ShowHeader(os);
    os << "Usage quillbeat [-ft][-v][-ac custom_mml][-acf filename][-of filename][-ri][-h] "
          "input_file_name\n\n"
       << "Optional parameters:\n\n"
       << "-ft  Try to find the tempo on source MML and add it to all channels on destination "
          "file.\n"
       << "-v   Turn on verbose mode.\n"
       << "-ac  Add the custom_mml data to beginning of all channels on destination file.\n"
       << "-acf Add custom MML to beginning of all channels based on content of file "
       << "specified by parameter filename. See about how to make a custom MML file.\n"
       << "-of  Output to file specified by filename.\n"
       << "-ri  Generate destination file without the instruments of source MML.\n"
       << "-rc  Remove generated comments on destination MML.\n"
       << "-h   Show this help screen.\n\n"
       << "How to make a custom MML file.\n"
       << "If you want to use a custom MML file to each channel of source that you're "
          "converting, "
       << "just create a file with the following format:\n\n"
       << "FM1=<Custom_MML_command>\n"
       << "FM2=<Custom_MML_command>\n"
       << "FM3=<Custom_MML_command>\n"
       << "FM4=<Custom_MML_command>\n"
       << "FM5=<Custom_MML_command>\n"
       << "FM6=<Custom_MML_command>\n"
       << "FMR=<Custom_MML_command>\n"
       << "FM8=<Custom_MML_command>\n"
       << "FM9=<Custom_MML_command>\n"
       << "PSG1=<Custom_MML_command>\n"
       << "PSG2=<Custom_MML_command>\n"
       << "PSG3=<Custom_MML_command>\n"
       << "SCC1=<Custom_MML_command>\n"
       << "SCC2=<Custom_MML_command>\n"
       << "SCC3=<Custom_MML_command>\n"
       << "SCC4=<Custom_MML_command>\n"
       << "SCC5=<Custom_MML_command>\n\n"
       << "Where <Custom_MML_command> is the MML that you want add to beginning of each "
          "specified channel.\n\n"
       << "Written by the quillbeat developers.\n"
       << "Scores are read in any letter case; MSD files get CR LF line ends.\n"
       << "Exit status: 0 converted or help shown, 1 conversion failed, 2 bad arguments.\n"
       << "Report problems together with the score that shows them.\n";
}
