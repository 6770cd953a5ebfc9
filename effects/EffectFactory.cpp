#include "effects/EffectFactory.h"

#include "effects/EffectClearBuffer.h"
#include "effects/EffectFlash.h"
#include "effects/EffectMotionBlur.h"
#include "effects/EffectRender2Texture.h"
#include "effects/EffectTest.h"
#include "effects/EffectWeirdBlur.h"

#include <new>

namespace effects {

std::unique_ptr<Effect> EffectFactory::createEffect(const char* typeName) const {
    // Keys in the order they are compared; the first match decides the type.
    struct Entry {
        const char* key;
        Effect* (*make)();
    };
    static const Entry kTypes[] = {
        {"effecttest", []() -> Effect* { return new (std::nothrow) EffectTest; }},
        {"effectflash", []() -> Effect* { return new (std::nothrow) EffectFlash; }},
        {"effectclearbuffer", []() -> Effect* { return new (std::nothrow) EffectClearBuffer; }},
        {"effectrender2texture", []() -> Effect* { return new (std::nothrow) EffectRender2Texture; }},
        {"effectmotionblur", []() -> Effect* { return new (std::nothrow) EffectMotionBlur; }},
        {"effectweirdblur", []() -> Effect* { return new (std::nothrow) EffectWeirdBlur; }},
    };
    for (const Entry& entry : kTypes) {
        if (Effect::sameName(typeName, entry.key)) return std::unique_ptr<Effect>(entry.make());
    }
    return std::unique_ptr<Effect>(new (std::nothrow) EffectTest);
}

}  // namespace effects
