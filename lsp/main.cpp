// quillbeat-lsp: the language server of 3MLE scores, on standard input and
// output.
#include <cstring>
#include <iostream>

#include "lsp/server.h"
#include "util/platform/programsession.h"

namespace {

constexpr const char* kHelp =
    "Usage: quillbeat-lsp [--help | --version]\n"
    "\n"
    "The language server of 3MLE scores: speaks the Language Server Protocol\n"
    "(JSON-RPC with Content-Length framing) on standard input and output, and\n"
    "logs to standard error. An editor starts it; it takes no other argument.\n"
    "\n"
    "Settings, under \"quillbeat\" in initializationOptions or\n"
    "workspace/didChangeConfiguration: findTempo, removeInstruments,\n"
    "removeComments (true or false), customMML (the -ac text) and customMMLFile\n"
    "(a path, relative to the score's folder).\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const ProgramSession session(argc, argv);
    const auto& args = session.Arguments();
    if (!args.empty()) {
        if (args[0] == "--help" || args[0] == "-h") {
            std::cout << kHelp;
            return 0;
        }
        if (args[0] == "--version") {
            std::cout << "quillbeat-lsp " QUILLBEAT_VERSION "\n";
            return 0;
        }
        std::cerr << "quillbeat-lsp: unknown argument " << args[0] << "\n" << kHelp;
        return 2;
    }
    return RunServer(std::cin, std::cout, std::cerr);
}
