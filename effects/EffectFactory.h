// Creates effects by type name, compared without regard to ASCII case.
// A name that matches no type (the empty text included) yields an EffectTest.
#pragma once

#include <memory>

namespace effects {

class Effect;

class EffectFactory {
public:
    std::unique_ptr<Effect> createEffect(const char* typeName) const;
};

}  // namespace effects
