// The test scene, and the scene factory's answer for any type name it does
// not know. Each frame it clears the depth buffer, runs its active effects,
// and draws under a fixed perspective camera a spinning cube textured with
// render texture 0, a pink strip over the cube's corners and the lit objects
// of DATA/tests04.ASE, spinning with the cube.
//
// The colour buffer is never cleared here: what earlier scenes and the
// scene's own effects drew stays behind the cube.
#pragma once

#include "gfx/AseScene.h"
#include "scenes/Scene.h"

namespace scenes {

class SceneTest : public Scene {
public:
    static constexpr const char* kModelName = "tests04.ASE";
    static constexpr double kSpinDegreesPerSecond = 40.0;  // about (1, 1, 1): one turn in 9 s

    // Loads DATA/tests04.ASE (a missing file leaves the model empty), then
    // initialises the effects in list order.
    void init() override;
    // One frame at music time t. Left behind on purpose: depth testing and
    // lighting off, light 0 enabled, flat shading, black clear colour, and
    // the projection matrix as the current matrix mode.
    void draw(float t) override;
    void followCues(float t) override { followEffectCues(t); }
    bool copiesFrame(float t) const override { return effectCopiesFrame(t); }
    const char* getTypeName() const override { return "SceneTest"; }

    const gfx::AseScene& model() const { return model_; }

    // Whether any SceneTest of this scene's timeline has rendered: the
    // starting text goes to the debug output once per run (per timeline),
    // not once per object.
    bool anyRendered() const;

private:
    // Shared by every SceneTest of a timeline (render/RunState.h).
    struct Shared {
        bool anyRendered = false;
    };

    gfx::AseScene model_;
};

}  // namespace scenes
