// Run: compile, and link only what compiled cleanly.
#include "converter/core/absbase.h"

bool AbstractBase::Run() {
    if (!Compile()) return false;
    return Link();
}
