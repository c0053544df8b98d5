// What quillbeat-lsp's command line asks of it: serve, show its help or its
// version, or refuse an argument it does not know.
#pragma once

#include <string>
#include <vector>

struct stServerArguments {
    enum class Action { Serve, Help, Version, Refuse };
    Action action = Action::Serve;
    /// The argument refused, for Refuse.
    std::string strUnknown;
};

/// The program's arguments, after its name. `--stdio` (what language clients
/// add for this transport) may stand anywhere and changes nothing; the first
/// of `--help`, `-h` and `--version` decides; any other argument is refused,
/// wherever it stands.
stServerArguments ParseServerArguments(const std::vector<std::string>& args);
