// The render textures that effects share by integer id: up to 50 entries,
// used in creation order, never removed or changed after creation; they go
// with the table.
//
// Sizes are given as at picture scale 1; at another scale (setScale) every
// texture holds the scaled copy region (gfx::scaledTextureSize: the size at
// scale 1 times the scale where the GL takes any size), and entries
// keep their place and id when a new scale resizes them.
//
// Ids must be 0, 1, 2, ... in creation order: an id that is not below the
// number of textures created so far (compared as unsigned) is never found.
#pragma once

#include "gfx/TgaTexture.h"

#include <cstdint>
#include <span>

namespace render {

class RenderTextureTable {
public:
    static constexpr int kCapacity = 50;

    RenderTextureTable() = default;
    ~RenderTextureTable();  // deletes every texture of the table
    RenderTextureTable(const RenderTextureTable&) = delete;
    RenderTextureTable& operator=(const RenderTextureTable&) = delete;

    // The entry with that id, or null.
    gfx::TgaTexture* findRenderTexture(std::int32_t id);
    // The lookup rule over any run of entries in creation order: the index of
    // the first entry with that id, or -1 (also when id, taken as unsigned,
    // is not below the number of entries).
    static int findIndex(std::span<const gfx::TgaTexture> entries, std::int32_t id);
    // The entry with that id, created with an empty texture of width x height
    // texels at scale 1 when there is none (an existing entry keeps its size).
    // requestedWidth x requestedHeight is the copy region in picture pixels
    // (0: the whole size), which sizes the texture at other scales. A full
    // table refuses new ids (null), as does a size createEmptyTexture refuses.
    gfx::TgaTexture* createRenderTexture(std::uint32_t width, std::uint32_t height, std::int32_t id,
                                         std::uint32_t requestedWidth = 0, std::uint32_t requestedHeight = 0);
    // The picture's scale: textures made later, and every existing one whose
    // size changes, get the texel size for it (an existing texture is
    // replaced by an empty one). The bound texture stays bound.
    void setScale(double scale);
    double getScale() const { return scale_; }
    // A new mipmapped texture whose texels are all zero, at every level; it
    // stays bound. Sizes other than powers of two need a GL that takes them.
    // 0 (no texture made) for an empty size or one above GL_MAX_TEXTURE_SIZE.
    static unsigned int createEmptyTexture(std::uint32_t width, std::uint32_t height);

    int getCount() const { return count_; }

private:
    struct Request {
        std::uint32_t width = 0, height = 0;                    // texels at scale 1
        std::uint32_t requestedWidth = 0, requestedHeight = 0;  // picture pixels
    };
    // The texel size of a request at the current scale.
    void texelSize(const Request& r, std::uint32_t& width, std::uint32_t& height) const;

    gfx::TgaTexture entries_[kCapacity];
    Request requests_[kCapacity];
    int count_ = 0;
    double scale_ = 1.0;
};

}  // namespace render
