// The parameters of the effect types as the script names them: each effect's
// setParameter matches names through these, and the table of effect types
// (EffectFactory.h) lists which of them each type reads.
#pragma once

#include <array>

namespace effects {

// One parameter with its components (unused slots are null), in the order
// the components' indices below count them.
struct EffectParameterInfo {
    const char* name;
    std::array<const char*, 4> components;
};

inline constexpr EffectParameterInfo kColourParameter = {"color", {"r", "g", "b", "a"}};
inline constexpr EffectParameterInfo kBlendParameter = {"blend", {"src", "dst"}};
inline constexpr EffectParameterInfo kTextureParameter = {"texture", {"id", "width", "height"}};

// Component indices of the three parameters.
enum ColourComponent { kRed, kGreen, kBlue, kAlpha };
enum BlendComponent { kSource, kDestination };
enum TextureComponent { kTextureId, kTextureWidth, kTextureHeight };

// The index of `component` among the parameter's components when `param` is
// the parameter's name, else -1. Names compare without regard to ASCII case;
// null never matches.
int componentIndex(const EffectParameterInfo& parameter, const char* param, const char* component);

// The colour parameter as the effects that read it keep it. Unset
// components stay 0: an unconfigured colour is (0, 0, 0, 0).
struct ColourParameter {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;

    // "color": "r", "g", "b", "a"; any other name changes nothing.
    void set(const char* param, const char* component, float value);
};

}  // namespace effects
