/*
 * Draws one oversized quad in the stored colour and blend. The overlay, depth state and modelview
 * matrix are each pushed before the quad and popped after it, so an early return between them
 * would leave the GL stacks unbalanced.
 */
#include "effects/EffectFlash.h"

#include "effects/EffectParameters.h"
#include "platform/Gl.h"
#include "render/DrawContext.h"

namespace effects {

namespace {
constexpr float kOverlaySize = 2.0f;  // x and y from -1 to 1 span the screen
constexpr float kQuadHalfWidth = 4.0f;  // the quad overhangs the overlay on every side
constexpr float kQuadHalfHeight = 2.0f;
constexpr float kQuadDepth = -0.0121f;
}  // namespace

void EffectFlash::render(float) {
    context().pushOverlay(kOverlaySize, kOverlaySize);
    // This group covers the depth test switch but not blending, which is why blending is turned
    // off by hand below.
    glPushAttrib(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glColor4f(colour_.red, colour_.green, colour_.blue, colour_.alpha);
    glEnable(GL_BLEND);
    // With the default GL_ONE / GL_ZERO the quad replaces what is beneath it.
    glBlendFunc(static_cast<GLenum>(srcBlend_), static_cast<GLenum>(dstBlend_));
    glBegin(GL_QUADS);
    glNormal3f(0.0f, 0.0f, 1.0f);
    glVertex3f(-kQuadHalfWidth, -kQuadHalfHeight, kQuadDepth);
    glVertex3f(kQuadHalfWidth, -kQuadHalfHeight, kQuadDepth);
    glVertex3f(kQuadHalfWidth, kQuadHalfHeight, kQuadDepth);
    glVertex3f(-kQuadHalfWidth, kQuadHalfHeight, kQuadDepth);
    glEnd();

    glDisable(GL_BLEND);
    // glPopMatrix acts on the current mode's stack, so modelview is selected to match the push
    // above.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    context().popOverlay();
    glPopAttrib();  // depth testing as it was
}

int EffectFlash::setParameter(const char* param, const char* component, float value) {
    colour_.set(param, component, value);
    switch (componentIndex(kBlendParameter, param, component)) {
        case kSource: srcBlend_ = truncateToInt(value); break;
        case kDestination: dstBlend_ = truncateToInt(value); break;
        default: break;
    }
    return 0;
}

}  // namespace effects
