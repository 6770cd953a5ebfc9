#include "platform/Threads.h"

namespace platform {

// Built without shared memory: no worker threads, no COOP/COEP headers needed.
bool threadsAvailable() { return false; }

}  // namespace platform
