#include "platform/ReadBack.h"

#include "platform/Gl.h"

namespace platform {

bool pixelReadBackIsCheap() { return true; }

bool readTextureLevel(int level, int width, int height, float* rgba) {
    // Rows of floats are always 4-byte aligned; the other pack settings are
    // GL's defaults throughout the program.
    (void)width;
    (void)height;
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_FLOAT, rgba);
    return true;
}

}  // namespace platform
