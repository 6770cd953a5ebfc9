/*
 * Stores four colour components by name and, on each render, makes them GL's clear colour and
 * fills the colour buffer with it; the time passed to render has no influence.
 */
#include "effects/EffectClearBuffer.h"

#include "effects/EffectParameters.h"
#include "platform/Gl.h"

namespace effects {

void EffectClearBuffer::render(float) {
    glClearColor(red_, green_, blue_, alpha_);
    glClear(GL_COLOR_BUFFER_BIT);
}

int EffectClearBuffer::setParameter(const char* param, const char* component, float value) {
    switch (componentIndex(kColourParameter, param, component)) {
        case kRed: red_ = value; break;
        case kGreen: green_ = value; break;
        case kBlue: blue_ = value; break;
        case kAlpha: alpha_ = value; break;
        default: break;
    }
    return 0;
}

}  // namespace effects
