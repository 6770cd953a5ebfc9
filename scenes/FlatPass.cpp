/*
 * Ties the overlay and modelview pushes to the guard's lifetime.
 */
#include "scenes/FlatPass.h"

#include "platform/Gl.h"
#include "render/DrawContext.h"

namespace scenes {

FlatPass::FlatPass(render::DrawContext& context, float width, float height) : context_(context) {
    context_.pushOverlay(width, height);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

FlatPass::~FlatPass() {
    // Drawing inside the pass may have changed the matrix mode, and glPopMatrix pops the current
    // one.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    context_.popOverlay();
}

}  // namespace scenes
