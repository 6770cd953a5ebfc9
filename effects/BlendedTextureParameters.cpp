#include "effects/BlendedTextureParameters.h"

#include "effects/Effect.h"

namespace effects {

void BlendedTextureParameters::set(const char* param, const char* component, float value) {
    if (Effect::sameName(param, "texture")) {
        if (Effect::sameName(component, "id")) id = Effect::truncateToInt(value);
        else if (Effect::sameName(component, "width")) width = static_cast<std::uint32_t>(Effect::truncateToInt(value));
        else if (Effect::sameName(component, "height")) height = static_cast<std::uint32_t>(Effect::truncateToInt(value));
    } else if (Effect::sameName(param, "color")) {
        if (Effect::sameName(component, "r")) red = value;
        else if (Effect::sameName(component, "g")) green = value;
        else if (Effect::sameName(component, "b")) blue = value;
        else if (Effect::sameName(component, "a")) alpha = value;
    } else if (Effect::sameName(param, "blend")) {
        if (Effect::sameName(component, "src")) srcBlend = Effect::truncateToInt(value);
        else if (Effect::sameName(component, "dst")) dstBlend = Effect::truncateToInt(value);
    }
}

}  // namespace effects
