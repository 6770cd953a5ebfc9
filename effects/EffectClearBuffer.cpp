#include "effects/EffectClearBuffer.h"

#include "platform/Gl.h"

namespace effects {

void EffectClearBuffer::render(float) {
    glClearColor(red_, green_, blue_, alpha_);
    glClear(GL_COLOR_BUFFER_BIT);
}

int EffectClearBuffer::setParameter(const char* param, const char* component, float value) {
    if (!sameName(param, "color")) return 0;
    if (sameName(component, "r")) red_ = value;
    else if (sameName(component, "g")) green_ = value;
    else if (sameName(component, "b")) blue_ = value;
    else if (sameName(component, "a")) alpha_ = value;
    return 0;
}

}  // namespace effects
