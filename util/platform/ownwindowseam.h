// The test seam of the program's end: a console window taken as shown, for a
// test that has a console but no screen to show its window on.
#pragma once

/// With `bAssume`, the console's window counts as shown on the screen, so that
/// the program waits for a key at its end when it alone uses its console.
void AssumeConsoleWindowShown(bool bAssume);
