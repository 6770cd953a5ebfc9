// Shared pieces of the scene tests: a fixture that gives the scenes a fresh
// Demo of their own to draw through (with its own shared values and random
// sequence) that reads the production's files from tests/fixtures/scenes;
// cue effects that do nothing but carry an event list.
#pragma once

#include "effects/EffectTest.h"
#include "support/GlTest.h"
#include "timeline/Demo.h"
#include "timeline/EventList.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace scenetest {

// An effect that draws nothing and counts its calls; its event list serves
// as a scene's cue.
class CueEffect : public effects::EffectTest {
public:
    void render(float t) override { renders.push_back(t); }
    void init() override { ++inits; }
    std::vector<float> renders;
    int inits = 0;
};

// An event list holding the given (start, length) events.
std::unique_ptr<timeline::EventList> makeEventList(std::initializer_list<std::pair<float, float>> events);

// The whole 640 x 480 back buffer, RGBA rows bottom first.
std::vector<std::uint8_t> readFrame();

class SceneGlTest : public testsupport::GlTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The random sequence of the fixture's Demo.
    gfx::Random& random() { return demo->runState().random(); }

    std::unique_ptr<timeline::Demo> demo;
};

}  // namespace scenetest
