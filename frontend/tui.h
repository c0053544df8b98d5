// The command line: parses the arguments into option fields and owns the
// header and the help screen.
#pragma once

#include <iostream>
#include <string>
#include <vector>

/// The command-line arguments after the program name, in order.
using ArgV = std::vector<std::string>;

/// Which option value the next argument is.
enum ExtraParms {
    PARM_NONE = 0,
    PARM_CUSTOM_MML = 1,
    PARM_CUSTOM_MML_FILE_NAME = 2,
    PARM_OUTPUT_FILE_NAME = 3,
};

class TUI {
  public:
    explicit TUI(const ArgV& argv);

    bool GetFindTempo() const { return bFindTempo; }
    bool GetVerbose() const { return bVerbose; }
    bool GetRemarks() const { return bRemarks; }
    bool GetRemoveInstruments() const { return bRemoveInstruments; }
    bool GetHelp() const { return bHelp; }
    /// "-w": report every change the conversion makes to the music as written.
    bool GetWarnings() const { return bWarnings; }
    /// "-map": also write the origins of the MSD bytes as a source map.
    bool GetMap() const { return bMap; }
    bool HasInvalidArguments() const { return bInvalidArguments; }
    bool HasCustomMML() const { return !strCustomMML.empty(); }
    bool HasCustomMMLFileName() const { return !strCustomMMLFileName.empty(); }
    bool HasOutputFileName() const { return !strOutputFileName.empty(); }
    std::string GetCustomMML() const { return strCustomMML; }
    std::string GetCustomMMLFileName() const { return strCustomMMLFileName; }
    /// The "-of" name, or else the input name with ".msd" appended.
    std::string GetOutputFileName() const;
    std::string GetInputFileName() const { return strInputFileName; }
    /// Every input name, in order: the last is the one converted, but a drop
    /// of several scores gives each.
    const std::vector<std::string>& GetInputFileNames() const { return inputFileNames; }
    std::string GetLastError() const { return strLastError; }

    static void ShowHeader(std::ostream& os = std::cout);
    /// The header, then the help screen.
    static void ShowHelp(std::ostream& os = std::cout);

  private:
    void ParseArgs(const ArgV& argv);

    bool bFindTempo = false;
    bool bVerbose = false;
    bool bRemoveInstruments = false;
    bool bInvalidArguments = false;
    bool bHelp = false;
    bool bWarnings = false;
    bool bMap = false;
    bool bRemarks = true;
    std::string strCustomMML;
    std::string strCustomMMLFileName;
    std::string strOutputFileName;
    std::string strInputFileName;
    std::vector<std::string> inputFileNames;
    std::string strLastError;
};
