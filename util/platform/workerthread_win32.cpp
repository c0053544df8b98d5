// Console control events come on a thread of their own that the system starts,
// whatever the program's threads do: there is nothing to block.
#include "util/platform/workerthread.h"

void BlockSignalsInThisThread() {}
