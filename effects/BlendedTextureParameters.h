// The parameters the two texture-drawing effects (motion blur, weird blur)
// share: which render texture, the size of the region drawn, a colour and a
// blend function, set by name through the effects' setParameter.
#pragma once

#include "effects/EffectParameters.h"
#include "platform/Gl.h"

#include <cstdint>

namespace effects {

struct BlendedTextureParameters {
    // Unset values: id 0, size 0, colour (0, 0, 0, 0), blend GL_ONE / GL_ZERO.
    ColourParameter colour;
    std::int32_t srcBlend = GL_ONE;
    std::int32_t dstBlend = GL_ZERO;
    std::uint32_t width = 0;   // texels of the region drawn
    std::uint32_t height = 0;
    std::int32_t id = 0;       // render-texture id

    // "texture": "id", "width", "height"; "color": "r", "g", "b", "a";
    // "blend": "src", "dst". Names compare without regard to ASCII case;
    // unknown names change nothing. Integers are truncated toward zero, and
    // a negative size wraps to a large unsigned one.
    void set(const char* param, const char* component, float value);
};

}  // namespace effects
