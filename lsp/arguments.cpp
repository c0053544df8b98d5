// quillbeat-lsp's command line: a few words, read once at the start.
#include "lsp/arguments.h"

// Reduces the arguments to one action in a single pass. An unknown argument returns at once and
// overrides what was chosen before it: "--help --foo" refuses "--foo".
stServerArguments ParseServerArguments(const std::vector<std::string>& args) {
    stServerArguments result;
    for (const std::string& strArg : args) {
        if (strArg == "--stdio") continue;
        stServerArguments::Action action;
        if (strArg == "--help" || strArg == "-h") {
            action = stServerArguments::Action::Help;
        } else if (strArg == "--version") {
            action = stServerArguments::Action::Version;
        } else {
            result.action = stServerArguments::Action::Refuse;
            result.strUnknown = strArg;
            return result;
        }
        // Serve here means nothing has been chosen yet, so "--version -h" stays Version.
        if (result.action == stServerArguments::Action::Serve) result.action = action;
    }
    return result;
}
