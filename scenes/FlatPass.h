// The flat pass of a scene: for the guard's lifetime the context's overlay
// projection of width x height units is pushed and the modelview is a pushed
// identity; its end pops both, the modelview first, and leaves the modelview
// the current matrix mode.
#pragma once

namespace render {
class DrawContext;
}

namespace scenes {

class FlatPass {
public:
    FlatPass(render::DrawContext& context, float width, float height);
    ~FlatPass();
    FlatPass(FlatPass&&) = delete;  // nor copied: one pop for each push

private:
    render::DrawContext& context_;
};

}  // namespace scenes
