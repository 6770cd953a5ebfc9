// Clears the colour buffer to one colour while its event is on. The depth
// buffer keeps its contents; the clear colour stays set afterwards.
#pragma once

#include "effects/Effect.h"
#include "effects/EffectParameters.h"

namespace effects {

class EffectClearBuffer : public Effect {
public:
    void render(float t) override;
    void init() override {}
    const char* getTypeName() const override { return "EffectClearBuffer"; }
    // "color": "r", "g", "b", "a".
    int setParameter(const char* param, const char* component, float value) override;

private:
    ColourParameter colour_;  // an unconfigured clear paints (0, 0, 0, 0)
};

}  // namespace effects
