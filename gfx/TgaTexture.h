// A texture record: decoded pixels (may be empty), their depth and size, the
// OpenGL texture name (0 when none) and the id used by the render-texture
// table. A record embedded in a scene starts all zero.
#pragma once

#include <cstdint>
#include <vector>

namespace gfx {

struct TgaTexture {
    std::vector<std::uint8_t> pixels;  // owned; rows in file order
    std::uint32_t bitsPerPixel = 0;    // 24 or 32
    std::uint32_t width = 0;           // pixels (texels for render textures)
    std::uint32_t height = 0;
    unsigned int textureName = 0;      // GLuint
    std::int32_t id = 0;               // render-texture id
};

}  // namespace gfx
