// Clears the colour buffer to one colour while its event is on. The depth
// buffer keeps its contents; the clear colour stays set afterwards.
#pragma once

#include "effects/Effect.h"

namespace effects {

class EffectClearBuffer : public Effect {
public:
    void render(float t) override;
    void init() override {}
    void reserved1() override {}
    void reserved2() override {}
    const char* getTypeName() const override { return "EffectClearBuffer"; }
    // "color": "r", "g", "b", "a".
    int setParameter(const char* param, const char* component, float value) override;

private:
    // Unset components stay 0: an unconfigured clear paints (0, 0, 0, 0).
    float red_ = 0.0f;
    float green_ = 0.0f;
    float blue_ = 0.0f;
    float alpha_ = 0.0f;
};

}  // namespace effects
