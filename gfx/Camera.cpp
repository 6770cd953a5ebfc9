/*
 * Builds a projection matrix holding both perspective and view from stored values. The setters
 * only store and lower a flag, so several changes in a row cost one up-vector computation, done by
 * the next apply().
 */
#include "gfx/Camera.h"

#include "gfx/Projection.h"
#include "platform/Gl.h"

namespace gfx {

Camera::Camera() { computeUp(); }

void Camera::setPosition(float x, float y, float z) {
    eye_ = Vec3(x, y, z, 1.0f);
    valid_ = 0;
}

void Camera::setPosition(Vec3 p) { setPosition(p.x, p.y, p.z); }

void Camera::setTarget(float x, float y, float z) {
    target_ = Vec3(x, y, z, 1.0f);
    valid_ = 0;
}

void Camera::setFov(float degrees) {
    // Written as "greater than" so that NaN, which compares false, is refused too.
    if (degrees > 0.0f) {
        fov_ = degrees;
        valid_ = 0;
    }
}

void Camera::setNearFar(float nearDistance, float farDistance) {
    near_ = nearDistance;
    far_ = farDistance;
    valid_ = 0;
}

void Camera::computeUp() {
    const Vec3 direction = target_ - eye_;
    // With the default eye (1, 1, 1) and target (0, 0, 0.1), direction is (-1, -1, -0.9), c is
    // (-0.1, 0.1, 0) and up becomes (0.1, -0.1, 0).
    const Vec3 c = direction.cross(target_);
    up_ = Vec3(-c.x, -c.y, -c.z, 1.0f);
    valid_ = 1;
}

void Camera::apply() {
    if (valid_ == 0) computeUp();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    multPerspective(fov_, aspect_, near_, far_);
    // Multiplied after the perspective, so vertices meet the view transform first.
    multLookAt(eye_.x, eye_.y, eye_.z, target_.x, target_.y, target_.z, up_.x, up_.y, up_.z);
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace gfx
