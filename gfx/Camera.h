// A perspective camera given by eye position, target point and vertical field
// of view. Scenes build one per frame, set a few values and apply it between a
// push and a pop of the projection matrix.
//
// apply() puts both the perspective and the view (look-at) transform into the
// PROJECTION matrix and leaves the modelview matrix current and untouched; the
// scenes rely on this when they push and pop the modelview around their own
// transforms without reloading it.
//
// The up vector is not the world y axis: computeUp() makes it eye x target,
// perpendicular to the viewing direction and to the target's position vector.
// A target on the line through the origin and the eye (the origin itself, in
// particular) gives a zero up vector and a degenerate view, which is why the
// scenes' targets keep small components such as 0.1 in place of zeros.
#pragma once

#include "gfx/Vec3.h"

namespace gfx {

class Camera {
public:
    static constexpr float kDefaultEye = 1.0f;        // eye (1, 1, 1)
    static constexpr float kDefaultTargetZ = 0.1f;    // target (0, 0, 0.1)
    static constexpr float kDefaultFov = 45.0f;       // degrees, vertical
    static constexpr float kDefaultNear = 1.0f;
    static constexpr float kDefaultFar = 60.0f;
    static constexpr float kAspect = 1.3f;            // width / height; never changes

    // The defaults above, with the up vector already computed (valid).
    Camera();

    // Each setter below marks the up vector for recomputation at apply().
    void setPosition(float x, float y, float z);
    void setPosition(Vec3 p);
    void setTarget(float x, float y, float z);
    // Only a field of view above 0 is taken; 0, a negative value or NaN
    // changes nothing (not even the valid flag).
    void setFov(float degrees);
    void setNearFar(float nearDistance, float farDistance);

    // up = -((target - eye) x target) = eye x target; marks the camera valid.
    void computeUp();
    // Recomputes the up vector if a setter ran, then loads the identity,
    // perspective (fov, aspect, near, far) and look-at into the projection
    // matrix and selects the modelview matrix. Needs a current GL context.
    void apply();

    Vec3 eye() const { return eye_; }
    Vec3 target() const { return target_; }
    Vec3 up() const { return up_; }
    float fov() const { return fov_; }
    float nearDistance() const { return near_; }
    float farDistance() const { return far_; }
    float aspect() const { return aspect_; }
    bool isValid() const { return valid_ != 0; }

private:
    Vec3 eye_{kDefaultEye, kDefaultEye, kDefaultEye, 1.0f};
    Vec3 target_{0.0f, 0.0f, kDefaultTargetZ, 1.0f};
    Vec3 up_{};
    float fov_ = kDefaultFov;
    float near_ = kDefaultNear;
    float far_ = kDefaultFar;
    float aspect_ = kAspect;
    int valid_ = 0;
};

}  // namespace gfx
