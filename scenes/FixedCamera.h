// The perspective pass of a scene seen through a fixed camera: pushes the
// projection, applies a camera made from its defaults with this eye, target,
// near/far and field of view (set in that order), then pushes the modelview
// without reloading it. The camera's view lives in the projection matrix.
// The caller pops both: modelview first, then the projection.
#pragma once

namespace scenes {

struct FixedCamera {
    float eye[3];
    float target[3];
    float nearDistance;
    float farDistance;
    float fov;
};

void beginFixedCameraPass(const FixedCamera& camera);

}  // namespace scenes
