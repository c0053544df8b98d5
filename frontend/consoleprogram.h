// The program as it runs from a shell: its arguments, its standard output and
// error, and an exit status that tells when a message could not be written.
#pragma once

/// Runs the program with main's `argc` and `argv` and returns its exit status.
/// A message or diagnostic lost because its stream could not be written makes
/// a run that succeeded one that failed, and the other stream, where it still
/// can be written, says what was lost. The files are written as they would be
/// anyway.
int RunOnStandardStreams(int argc, char** argv);
