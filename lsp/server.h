// The server's run: reads messages until "exit" or the end of the input,
// answers each, and gives the exit status.
#pragma once

#include <istream>
#include <ostream>

/// Serves the protocol on `in` and `out`, logging to `log`. Returns 0 after
/// "shutdown" then "exit", 1 after "exit" alone or when the input ends.
int RunServer(std::istream& in, std::ostream& out, std::ostream& log);
