/*
 * Clears to the colour gathered by setParameter, within whatever scissor box and colour mask GL
 * has at that moment.
 */
#include "effects/EffectClearBuffer.h"

#include "effects/EffectParameters.h"
#include "platform/Gl.h"

namespace effects {

void EffectClearBuffer::render(float) {
    glClearColor(colour_.red, colour_.green, colour_.blue, colour_.alpha);
    glClear(GL_COLOR_BUFFER_BIT);
}

int EffectClearBuffer::setParameter(const char* param, const char* component, float value) {
    colour_.set(param, component, value);
    return 0;
}

}  // namespace effects
