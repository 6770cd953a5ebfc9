// The effect that draws nothing: the factory's answer for unknown type names.
#pragma once

#include "effects/Effect.h"

namespace effects {

class EffectTest : public Effect {
public:
    void render(float) override {}
    void init() override {}
    const char* getTypeName() const override { return "EffectTest"; }
    int setParameter(const char*, const char*, float) override { return 0; }
};

}  // namespace effects
