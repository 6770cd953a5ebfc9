/*
 * Answers yes unconditionally, so callers may start their own threads.
 */
#include "platform/Threads.h"

namespace platform {

bool threadsAvailable() { return true; }

}  // namespace platform
