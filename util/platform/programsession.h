// The program's start on its platform: its arguments as UTF-8 and a console
// that shows UTF-8 text, given back as it was when the program ends.
#pragma once

#include <string>
#include <vector>

class ProgramSession {
  public:
    /// `argc` and `argv` are main's; a platform whose command line is not
    /// UTF-8 takes the arguments from its own record of it instead.
    ProgramSession(int argc, char** argv);
    ~ProgramSession();
    ProgramSession(const ProgramSession&) = delete;
    ProgramSession& operator=(const ProgramSession&) = delete;

    /// The arguments after the program name, in UTF-8.
    const std::vector<std::string>& Arguments() const { return args; }

  private:
    std::vector<std::string> args;
};
