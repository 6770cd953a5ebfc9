#include "effects/EffectFactory.h"

#include "effects/EffectTest.h"

#include <new>

namespace effects {

std::unique_ptr<Effect> EffectFactory::createEffect(const char* typeName) const {
    // Keys in the order they are compared; each effect type joins this table
    // as it is built.
    struct Entry {
        const char* key;
        Effect* (*make)();
    };
    static const Entry kTypes[] = {
        {"effecttest", []() -> Effect* { return new (std::nothrow) EffectTest; }},
    };
    for (const Entry& entry : kTypes) {
        if (Effect::sameName(typeName, entry.key)) return std::unique_ptr<Effect>(entry.make());
    }
    return std::unique_ptr<Effect>(new (std::nothrow) EffectTest);
}

}  // namespace effects
