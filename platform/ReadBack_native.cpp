/*
 * Gives a constant answer for native drivers, without measuring any read-back.
 */
#include "platform/ReadBack.h"

namespace platform {

bool pixelReadBackIsCheap() { return true; }

}  // namespace platform
