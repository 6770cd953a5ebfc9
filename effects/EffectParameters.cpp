/*
 * Turns a pair of names into a component index, from which the colour setter picks its field; -1
 * falls through to the default case and changes nothing.
 */
#include "effects/EffectParameters.h"

#include "effects/Effect.h"

#include <cstddef>

namespace effects {

int componentIndex(const EffectParameterInfo& parameter, const char* param, const char* component) {
    if (!Effect::sameName(param, parameter.name)) return -1;
    for (std::size_t i = 0; i < parameter.components.size(); ++i) {
        // Slots left out of an initialiser are null: "blend" fills two of its four.
        if (parameter.components[i] != nullptr && Effect::sameName(component, parameter.components[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void ColourParameter::set(const char* param, const char* component, float value) {
    // The enum must follow the array's order: "b" is slot 2, which is kBlue.
    switch (componentIndex(kColourParameter, param, component)) {
        case kRed: red = value; break;
        case kGreen: green = value; break;
        case kBlue: blue = value; break;
        case kAlpha: alpha = value; break;
        default: break;
    }
}

}  // namespace effects
