// The credits scene: the Demo's coordinate axes drawn twice per frame, once
// flat through the centre of the overlay and once in perspective through a
// fixed camera. It loads nothing and never renders its effects.
#pragma once

#include "gfx/TgaTexture.h"
#include "scenes/Scene.h"

namespace scenes {

class SceneCredits : public Scene {
public:
    // Initialises the effects and nothing else.
    void init() override { initEffects(); }
    // The same picture whatever t is. Leaves the projection matrix as the
    // current matrix mode, and blending, texturing and lighting disabled.
    void draw(float t) override;
    const char* getTypeName() const override { return "SceneCredits"; }

private:
    // Never filled: its texture name stays 0, the default texture.
    gfx::TgaTexture image_;
};

}  // namespace scenes
