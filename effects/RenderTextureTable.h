// The render textures that effects share by integer id: up to 50 entries,
// used in creation order, never removed or changed after creation.
//
// Ids must be 0, 1, 2, ... in creation order: an id that is not below the
// number of textures created so far (compared as unsigned) is never found.
#pragma once

#include "gfx/TgaTexture.h"

#include <cstdint>
#include <span>

namespace effects {

class RenderTextureTable {
public:
    static constexpr int kCapacity = 50;

    // The entry with that id, or null.
    gfx::TgaTexture* findRenderTexture(std::int32_t id);
    // The lookup rule over any run of entries in creation order: the index of
    // the first entry with that id, or -1 (also when id, taken as unsigned,
    // is not below the number of entries).
    static int findIndex(std::span<const gfx::TgaTexture> entries, std::int32_t id);
    // The entry with that id, created with an empty texture of width x height
    // texels when there is none (an existing entry keeps its size). A full
    // table refuses new ids (null), as does a size createEmptyTexture refuses.
    gfx::TgaTexture* createRenderTexture(std::uint32_t width, std::uint32_t height, std::int32_t id);
    // A new mipmapped texture whose texels are all zero; it stays bound.
    // Sizes are expected to be powers of two (the mipmap builder rescales
    // others). 0 (no texture made) for an empty size or one above
    // GL_MAX_TEXTURE_SIZE.
    static unsigned int createEmptyTexture(std::uint32_t width, std::uint32_t height);

    int getCount() const { return count_; }

private:
    gfx::TgaTexture entries_[kCapacity];
    int count_ = 0;
};

}  // namespace effects
