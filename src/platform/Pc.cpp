#include "platform/Pc.h"

namespace platform {

namespace {
Machine installed;
}

Machine Install(const Machine& machine) {
    Machine previous = installed;
    installed = machine;
    return previous;
}

Machine& Pc() { return installed; }

}  // namespace platform
