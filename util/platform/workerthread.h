// What a thread the program starts for itself does first, on every platform.
#pragma once

/// Leaves the signals sent to the program to its main thread, which holds
/// them while it replaces an output and removes its temporary file when one
/// ends the program. Called first thing on every thread the program starts.
void BlockSignalsInThisThread();
