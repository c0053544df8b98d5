// quillbeat-lsp's command line: --stdio beside every other word it knows, the
// first of help and version deciding, and whatever else refused.
#include "lsp/arguments.h"

#include <gtest/gtest.h>

namespace {

using Action = stServerArguments::Action;

TEST(ServerArguments, StdioAloneOrBesideTheOthers) {
    struct ArgumentsCase {
        std::vector<std::string> args;
        Action action;
        std::string strUnknown;
    };
    const std::vector<ArgumentsCase> cases = {
        {{}, Action::Serve, ""},
        // What a language client starts for the stdio transport.
        {{"--stdio"}, Action::Serve, ""},
        {{"--stdio", "--stdio"}, Action::Serve, ""},
        {{"--stdio", "--version"}, Action::Version, ""},
        {{"--version", "--stdio"}, Action::Version, ""},
        {{"--stdio", "--help"}, Action::Help, ""},
        {{"-h", "--stdio"}, Action::Help, ""},
        {{"--help", "--version"}, Action::Help, ""},
        {{"--version", "-h"}, Action::Version, ""},
        // Another transport, or a word this program does not take.
        {{"--pipe=/tmp/x"}, Action::Refuse, "--pipe=/tmp/x"},
        {{"--stdio", "--socket=4000"}, Action::Refuse, "--socket=4000"},
        {{"--version", "score.3mle"}, Action::Refuse, "score.3mle"},
        {{"--stdio", "--clientProcessId=12"}, Action::Refuse, "--clientProcessId=12"},
        {{"-stdio"}, Action::Refuse, "-stdio"},
        {{"--STDIO"}, Action::Refuse, "--STDIO"},
        {{"--stdio="}, Action::Refuse, "--stdio="},
        {{""}, Action::Refuse, ""},
        // The first unknown word is the one named.
        {{"-x", "-y"}, Action::Refuse, "-x"},
    };
    for (const ArgumentsCase& c : cases) {
        std::string strArgs;
        for (const std::string& strArg : c.args) strArgs += " [" + strArg + "]";
        const stServerArguments got = ParseServerArguments(c.args);
        EXPECT_EQ(got.action, c.action) << strArgs;
        EXPECT_EQ(got.strUnknown, c.strUnknown) << strArgs;
    }
}

}  // namespace
