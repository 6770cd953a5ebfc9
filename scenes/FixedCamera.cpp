/*
 * Saves the projection before the camera changes it, and ends in modelview mode, so the caller's
 * first pop reaches that stack without a mode switch.
 */
#include "scenes/FixedCamera.h"

#include "gfx/Camera.h"
#include "platform/Gl.h"

namespace scenes {

void beginFixedCameraPass(const FixedCamera& fixed) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    gfx::Camera camera;
    camera.setPosition(fixed.eye[0], fixed.eye[1], fixed.eye[2]);
    camera.setTarget(fixed.target[0], fixed.target[1], fixed.target[2]);
    camera.setNearFar(fixed.nearDistance, fixed.farDistance);
    camera.setFov(fixed.fov);
    camera.apply();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
}

}  // namespace scenes
