// Shared pieces of the ScenePlano tests: a data folder of small assets made
// for each test (solid-colour TGA files written by the test, the ASE files of
// tests/fixtures/plano copied under the production's names), a scene with
// three cue effects driven by event lists the test fills, and frame helpers.
#pragma once

#include "effects/EffectTest.h"
#include "scenes/ScenePlano.h"
#include "support/GlTest.h"
#include "timeline/Demo.h"
#include "timeline/EventList.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

namespace planotest {

using Texture = scenes::ScenePlano::Texture;

struct Colour {
    std::uint8_t r, g, b;
};

// The colour each texture file is written in. The particle and light
// textures are black, so under add-blending the 3D pass adds nothing red:
// red in a frame before 106.7 s can only come from the overlay picture.
Colour textureColour(Texture which);

// Writes a width x height 24-bit uncompressed TGA of one colour.
void writeTga(const std::string& path, Colour colour, int width = 4, int height = 4);

class PlanoTest : public testsupport::GlTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Fills the data folder with every asset except the files named.
    void writeAssets(std::initializer_list<const char*> missing = {});
    std::string dataFile(const char* name) const { return dataDir_ + "/" + name; }

    // A scene of the fixture's timeline holding `cueCount` cue effects (0 to
    // 3), not yet initialised.
    std::unique_ptr<scenes::ScenePlano> makeScene(int cueCount = 3);
    // writeAssets() and makeScene() and init, with the random sequence from
    // its start (as the fixture's fresh timeline has it).
    std::unique_ptr<scenes::ScenePlano> makeReadyScene(int cueCount = 3);

    // Clears colour (to black) and depth, then renders the scene at t.
    void frame(scenes::ScenePlano& scene, float t);

    // The frame state the timeline's ScenePlano objects share, and its
    // start values put back.
    scenes::ScenePlano::FrameState& state() { return demo->runState().shared<scenes::ScenePlano::FrameState>(); }
    void resetFrameState() { state() = scenes::ScenePlano::FrameState{}; }
    gfx::Random& random() { return demo->runState().random(); }

    // The timeline the scenes draw through (fresh for every test).
    std::unique_ptr<timeline::Demo> demo;

    // Events of the cue effects: cueLists[0] drives cue A, [1] cue B, [2] cue C.
    std::array<timeline::EventList, 3> cueLists;
    std::array<effects::EffectTest, 3> cueEffects;

private:
    std::string dataDir_;
};

// True when every channel differs by at most tolerance.
bool near(const testsupport::Rgba& a, const testsupport::Rgba& b, int tolerance);

}  // namespace planotest
