// Creates effects by type name, compared without regard to ASCII case.
// A name that matches no type (the empty text included) yields an EffectTest.
//
// The table of effect types below is the one place that says what each type
// is called in the script, which parameters it reads and how it uses the
// render textures: the factory creates from it and the production checker
// reads it.
#pragma once

#include "effects/EffectParameters.h"

#include <memory>
#include <span>

namespace effects {

class Effect;

enum class RenderTextureUse {
    None,
    Creates,  // init creates (or takes) the render texture of its "texture" id
    Reads,    // init looks the texture of its id up; it must exist by then
};

struct EffectTypeInfo {
    const char* key;        // the script's type name, compared without case
    const char* className;  // what getTypeName answers
    Effect* (*make)();      // a new effect of the type, or null without memory
    std::span<const EffectParameterInfo> parameters;
    RenderTextureUse renderTexture;
};

// Every type, in the order the factory compares the keys.
std::span<const EffectTypeInfo> effectTypes();
// The type a script name selects, or null when it selects none.
const EffectTypeInfo* findEffectType(const char* typeName);
// The type made for a name that selects none (EffectTest).
const EffectTypeInfo& fallbackEffectType();

class EffectFactory {
public:
    std::unique_ptr<Effect> createEffect(const char* typeName) const;
};

}  // namespace effects
