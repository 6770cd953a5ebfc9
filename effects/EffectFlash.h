// Lays one blended quad of one colour over the whole viewport while its event
// is on.
//
// The quad is drawn inside the Demo's 2 x 2 overlay at depth -0.0121, in
// front of the overlay's own near plane: it shows only because the overlay is
// composed with the base frustum beneath it. Depth testing is suspended for
// the quad and restored as it was; blending is left off. Texturing and the
// bound texture are not touched, so the quad is a plain colour only when the
// passes before it left texturing off.
#pragma once

#include "effects/Effect.h"
#include "effects/EffectParameters.h"
#include "platform/Gl.h"

#include <cstdint>

namespace effects {

class EffectFlash : public Effect {
public:
    void render(float t) override;
    void init() override {}
    const char* getTypeName() const override { return "EffectFlash"; }
    // "color": "r", "g", "b", "a"; "blend": "src", "dst" (GL enumerants).
    int setParameter(const char* param, const char* component, float value) override;

private:
    // Unset values: colour (0, 0, 0, 0) and the blend GL_ONE / GL_ZERO, i.e. an
    // unconfigured flash paints transparent black over the frame.
    ColourParameter colour_;
    std::int32_t srcBlend_ = GL_ONE;
    std::int32_t dstBlend_ = GL_ZERO;
};

}  // namespace effects
