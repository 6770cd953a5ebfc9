// Draws the render texture of its id over the whole viewport with a colour
// and a blend function, so that a frame copied earlier (by an
// EffectRender2Texture of the same id, in this frame or an earlier one) shows
// through the new one.
//
// The quad sits at depth -0.0121 inside the Demo's width x height overlay and
// shows the lower-left width x height picture pixels of the copy (width x
// height texels at scale 1). Its texture extent (s, v) and half size (hx, hy)
// are shared by every motion blur of a timeline: the first one that draws in
// its run fixes them (the extent through its region and texture, which follow the picture's
// scale), and all later ones reuse them, even with another size or texture. Texturing stays enabled and the texture bound afterwards.
//
// Nothing is drawn (and nothing fixed) when init found no texture for the id
// or the region's size is 0.
#pragma once

#include "effects/BlendedTextureParameters.h"
#include "effects/Effect.h"

namespace gfx {
struct TgaTexture;
}

namespace effects {

class EffectMotionBlur : public Effect {
public:
    void render(float t) override;
    void init() override;
    const char* getTypeName() const override { return "EffectMotionBlur"; }
    // "texture": "id", "width", "height"; "color": "r", "g", "b", "a";
    // "blend": "src", "dst".
    int setParameter(const char* param, const char* component, float value) override;

private:
    // Fixed by the first motion blur that draws in the run, shared by all of
    // the timeline (render/RunState.h): its region and its texture. The
    // texture extent of the quad follows that texture's size at the
    // picture's current scale.
    struct SharedValues {
        bool fixed = false;
        float width = 0.0f;  // region of the first blur, picture pixels
        float height = 0.0f;
        std::int32_t textureId = 0;  // looked up in the timeline's table when drawing
        float hx = 0.0f;  // half size of the quad in overlay units
        float hy = 0.0f;
    };

    gfx::TgaTexture* texture_ = nullptr;  // entry of the Demo's table; set by init
    BlendedTextureParameters params_;
};

}  // namespace effects
