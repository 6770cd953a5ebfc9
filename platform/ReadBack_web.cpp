#include "platform/ReadBack.h"

namespace platform {

// WebGL's readPixels waits for everything drawn before it.
bool pixelReadBackIsCheap() { return false; }

}  // namespace platform
