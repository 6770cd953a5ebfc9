/*
 * Saves the GL state in the constructor and restores it in the destructor, so a drawing function
 * only holds the object while it draws.
 */
#include "app/OverlayState.h"

#include "gfx/Picture.h"
#include "platform/Gl.h"

namespace app {

OverlayState::OverlayState(const gfx::Picture& picture) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, gfx::Picture::kUnitsWide, 0.0, gfx::Picture::kUnitsHigh, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    picture.viewportWhole();
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glDisable(GL_FOG);
    glDisable(GL_ALPHA_TEST);
}

OverlayState::~OverlayState() {
    // The matrices are popped first: selecting each stack changes the matrix mode, which the
    // attribute pop then puts back.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();  // the matrix mode, enables, blending, viewport and colour are back as they were
}

}  // namespace app
