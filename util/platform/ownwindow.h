// Whether the program's console window closes with the program, so that it
// waits for a key at its end: the rule, on facts any platform can give.
#pragma once

/// What the program can see of its console when it ends.
struct ConsoleFacts {
    /// The processes attached to the console, this one included; 0 without one.
    unsigned long nProcesses = 0;
    /// The console has a window on the screen.
    bool bWindowShown = false;
    /// Standard input and standard output are that console, not files or pipes.
    bool bInputIsConsole = false;
    bool bOutputIsConsole = false;
};

/// True when the console was opened for this program alone (Explorer does so
/// for a score dropped on the program), its window shows the messages and a
/// key can be read from it. A console shared with a shell, a redirected
/// stream or a console without a window (a terminal that is not a console
/// window) gives false: there the program never waits.
inline bool WindowClosesWithProgram(const ConsoleFacts& facts) {
    return facts.nProcesses == 1 && facts.bWindowShown && facts.bInputIsConsole &&
           facts.bOutputIsConsole;
}
