// Copies the lower-left width x height region of the frame drawn so far into
// the render texture of its id, so that effects later in this frame or in
// later frames can draw it.
//
// init creates the texture of the id (or takes the existing one, whatever its
// size) in the Demo's render-texture table; the requested size is rounded up
// to a texture size by textureWidthFor / textureHeightFor. render leaves
// texturing enabled and the texture bound.
#pragma once

#include "effects/Effect.h"

#include <cstdint>

namespace gfx {
struct TgaTexture;
}

namespace effects {

class EffectRender2Texture : public Effect {
public:
    void render(float t) override;
    void init() override;
    const char* getTypeName() const override { return "EffectRender2Texture"; }
    // "texture": "id", "width", "height".
    int setParameter(const char* param, const char* component, float value) override;
    bool copiesFrame() const override { return true; }

    // Texture width for a requested copy width (compared unsigned): below 512
    // gives 512, below 1024 gives 1024, and 1024 or more the next power of two
    // at or above it, capped at maxTextureSize (never below 1024).
    static std::uint32_t textureWidthFor(std::uint32_t requested, std::uint32_t maxTextureSize);
    // Texture height: below 256 gives 256, below 512 gives 512, else 1024.
    static std::uint32_t textureHeightFor(std::uint32_t requested);

private:
    gfx::TgaTexture* texture_ = nullptr;  // entry of the Demo's table; set by init
    std::uint32_t width_ = 0;             // unset: size 0, id 0
    std::uint32_t height_ = 0;
    std::int32_t id_ = 0;
};

}  // namespace effects
