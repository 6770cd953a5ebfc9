#include "platform/ReadBack.h"

namespace platform {

// WebGL's readPixels waits for everything drawn before it.
bool pixelReadBackIsCheap() { return false; }

// WebGL has no read-back of a texture.
bool readTextureLevel(int, int, int, float*) { return false; }

}  // namespace platform
