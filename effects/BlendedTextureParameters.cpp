/*
 * Offers each name to the texture, colour and blend matchers in turn; their parameter names
 * differ, so at most one takes the value.
 */
#include "effects/BlendedTextureParameters.h"

#include "effects/Effect.h"
#include "effects/EffectParameters.h"

namespace effects {

void BlendedTextureParameters::set(const char* param, const char* component, float value) {
    switch (componentIndex(kTextureParameter, param, component)) {
        case kTextureId: id = Effect::truncateToInt(value); break;
        // Truncation comes before the unsigned cast, so 0.9 gives 0 and -1 wraps to 4294967295.
        case kTextureWidth: width = static_cast<std::uint32_t>(Effect::truncateToInt(value)); break;
        case kTextureHeight: height = static_cast<std::uint32_t>(Effect::truncateToInt(value)); break;
        default: break;
    }
    colour.set(param, component, value);
    switch (componentIndex(kBlendParameter, param, component)) {
        case kSource: srcBlend = Effect::truncateToInt(value); break;
        case kDestination: dstBlend = Effect::truncateToInt(value); break;
        default: break;
    }
}

}  // namespace effects
