// quillbeat-lsp: the language server of 3MLE scores, on standard input and
// output.
#include <cstring>
#include <iostream>

#include "lsp/arguments.h"
#include "lsp/server.h"
#include "util/platform/programsession.h"

namespace {

// Reads the command line and either prints a text and exits or hands the standard streams to
// RunServer, whose result becomes the exit status. Once it serves, standard output carries the
// protocol's messages, so other text must stay off it.
constexpr const char* kHelp =
    "Usage: quillbeat-lsp [--stdio] [--help | --version]\n"
    "\n"
    "The language server of 3MLE scores: speaks the Language Server Protocol\n"
    "(JSON-RPC with Content-Length framing) on standard input and output, and\n"
    "logs to standard error. An editor starts it, with or without --stdio.\n"
    "\n"
    "Settings, under \"quillbeat\" in initializationOptions or\n"
    "workspace/didChangeConfiguration: findTempo, removeInstruments,\n"
    "removeComments (true or false), customMML (the -ac text) and customMMLFile\n"
    "(a path, relative to the score's folder).\n"
    "\n"
    "  --stdio    speak on standard input and output (what it always does;\n"
    "             language clients pass it)\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
    // Has to come before the first input or output on the standard streams, since its effect after
    // that is implementation-defined.
    std::ios::sync_with_stdio(false);
    const ProgramSession session(argc, argv);
    // The arguments are taken from the session object rather than from argv, so that object has to
    // be built first.
    const stServerArguments arguments = ParseServerArguments(session.Arguments());
    switch (arguments.action) {
        case stServerArguments::Action::Help:
            std::cout << kHelp;
            return 0;
        case stServerArguments::Action::Version:
            // Joined by the compiler from adjacent literals, so QUILLBEAT_VERSION must itself be a
            // string literal.
            std::cout << "quillbeat-lsp " QUILLBEAT_VERSION "\n";
            return 0;
        case stServerArguments::Action::Refuse:
            // The refusal and the help go to standard error, and status 2 tells it apart from a
            // requested help text, which exits with 0.
            std::cerr << "quillbeat-lsp: unknown argument " << arguments.strUnknown << "\n"
                      << kHelp;
            return 2;
        case stServerArguments::Action::Serve:
            break;
    }
    return RunServer(std::cin, std::cout, std::cerr);
}
