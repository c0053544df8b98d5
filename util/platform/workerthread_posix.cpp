// A signal sent to the process goes to one of its threads that does not block
// it: blocked here, it can only go to the main thread.
#include <pthread.h>

#include <csignal>

#include "util/platform/workerthread.h"

void BlockSignalsInThisThread() {
    sigset_t signals;
    sigfillset(&signals);
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}
