#include "scenes/SceneCredits.h"

#include "platform/Gl.h"
#include "render/DrawContext.h"
#include "scenes/FixedCamera.h"
#include "scenes/FlatPass.h"

namespace scenes {
namespace {

constexpr float kOverlayWidth = 640.0f;
constexpr float kOverlayHeight = 480.0f;

// The fixed camera of the 3D pass. With this eye and target the up vector
// (eye x target) is about (-40, -59990, -10): the world's y axis points down
// the screen.
constexpr FixedCamera kCamera = {{-100.0f, 0.0f, 400.0f}, {-150.0f, 0.1f, 0.1f}, 1.0f, 10000.0f, 45.0f};

}  // namespace

void SceneCredits::draw(float) {
    {
        // Flat pass through the centre of the overlay.
        const FlatPass flat(context(), kOverlayWidth, kOverlayHeight);
        glBindTexture(GL_TEXTURE_2D, image_.textureName);
        glNormal3f(0.0f, 0.0f, 1.0f);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
        glEnable(GL_TEXTURE_2D);
        context().drawAxes();
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
    }

    // Perspective pass: the camera's view lives in the projection matrix, so
    // the modelview is pushed without being reloaded.
    beginFixedCameraPass(kCamera);

    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    context().drawAxes();

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    // Left on purpose: the projection matrix stays the current matrix mode.
}

}  // namespace scenes
