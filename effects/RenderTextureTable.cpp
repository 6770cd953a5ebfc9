/*
 * Shares render textures by integer id, so that one effect can draw what another copied. A create
 * request goes through the lookup first and makes a GL texture only when that finds nothing.
 * Returned pointers lead into the fixed array, so adding entries never moves them.
 */
#include "effects/RenderTextureTable.h"

#include "platform/Gl.h"

#include <vector>

namespace effects {

gfx::TgaTexture* RenderTextureTable::findRenderTexture(std::int32_t id) {
    // Compared as unsigned, a negative id fails too: -1 becomes 4294967295.
    if (static_cast<std::uint32_t>(id) >= static_cast<std::uint32_t>(count_)) return nullptr;
    for (int i = 0; i < count_; ++i) {
        if (entries_[i].id == id) return &entries_[i];
    }
    return nullptr;
}

gfx::TgaTexture* RenderTextureTable::createRenderTexture(std::uint32_t width, std::uint32_t height,
                                                         std::int32_t id) {
    if (gfx::TgaTexture* existing = findRenderTexture(id)) return existing;
    // A full table refuses the new id rather than writing past its 50 entries;
    // effects that asked for it then draw nothing.
    if (count_ >= kCapacity) return nullptr;
    gfx::TgaTexture& entry = entries_[count_];
    entry.textureName = createEmptyTexture(width, height);
    entry.width = width;
    entry.height = height;
    entry.bitsPerPixel = 32;
    entry.id = id;
    ++count_;
    return &entry;
}

unsigned int RenderTextureTable::createEmptyTexture(std::uint32_t width, std::uint32_t height) {
    // Four bytes per RGBA texel; the cast comes first so that the product is formed in size_t, not
    // in 32 bits.
    const std::vector<unsigned char> zeros(static_cast<std::size_t>(width) * height * 4, 0);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // This filter samples between mipmap levels, so the texture is complete only once the whole
    // chain below is built.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, static_cast<GLint>(width), static_cast<GLint>(height),
                      GL_RGBA, GL_UNSIGNED_BYTE, zeros.data());
    return name;
}

}  // namespace effects
