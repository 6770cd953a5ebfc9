// The GL state of a flat overlay drawn over the whole picture (the sync
// test's frame, the authoring strip): for the guard's lifetime every
// attribute is saved, the viewport covers the picture, the projection is an
// ortho in picture units with an identity modelview, and scissor, depth
// test, lighting, 2D textures, face culling, fog and alpha test are off. Its
// end restores the matrices and every attribute, so state set and restored
// stay in the drawing function's scope.
#pragma once

namespace gfx {
class Picture;
}

namespace app {

class OverlayState {
public:
    explicit OverlayState(const gfx::Picture& picture);
    ~OverlayState();
    OverlayState(OverlayState&&) = delete;  // nor copied: one restore for each set-up
};

}  // namespace app
