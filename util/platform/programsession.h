// The program's start and end on its platform: its arguments as UTF-8, a
// console that shows UTF-8 text, given back as it was when the program ends,
// and a window of its own kept open until a key is pressed.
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

    /// Whether the program's console window closes with it: Explorer opened
    /// it for a score dropped on the program, or for a double-click. False
    /// wherever a user or a script opened the console, or there is none.
    bool OwnWindow() const;

    /// Called once everything is written: where the program's console window
    /// closes with it, says so in one line and waits for a key. Anywhere else
    /// it returns at once.
    void HoldOwnWindow() const;

  private:
    std::vector<std::string> args;
};
