// Copies the frame (its lower left 512 x 512 picture pixels, cut at the
// picture's top) into the render texture of its id ten times while drawing
// white line strips of doubling size over a 512 x 512 box, then one more strip
// and the Demo's coordinate axes with identity matrices in a viewport over the
// whole 640 x 480 picture.
//
// Of its parameters only the texture and the blend factors are used; the blend
// function is set but blending is never enabled, and texturing is off while it
// draws. State left behind: texturing and blending off, texture 0 bound, the
// viewport on the whole picture, the blend function set, and the projection matrix as the
// current matrix mode. When init found no texture for the id the whole pass
// is skipped.
#pragma once

#include "effects/BlendedTextureParameters.h"
#include "effects/Effect.h"

namespace gfx {
struct TgaTexture;
}

namespace effects {

class EffectWeirdBlur : public Effect {
public:
    void render(float t) override;
    void init() override;
    const char* getTypeName() const override { return "EffectWeirdBlur"; }
    // "texture": "id", "width", "height"; "color": "r", "g", "b", "a";
    // "blend": "src", "dst".
    int setParameter(const char* param, const char* component, float value) override;
    bool copiesFrame() const override { return true; }

private:
    gfx::TgaTexture* texture_ = nullptr;  // entry of the Demo's table; set by init
    BlendedTextureParameters params_;
};

}  // namespace effects
