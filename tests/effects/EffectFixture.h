// Shared pieces of the effect tests: a fixture that gives the effects a fresh
// Demo of their own to draw through (its render-texture table starts empty,
// the motion blur's shared values unfixed), effects made through the factory
// from a list of parameters, a four-colour test picture and texture
// read-back.
#pragma once

#include "effects/Effect.h"
#include "effects/EffectFactory.h"
#include "support/GlTest.h"
#include "timeline/Demo.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace effecttest {

struct Param {
    const char* param;
    const char* component;
    float value;
};

// An effect of that type with each parameter component set in order,
// drawing through `context` when one is given.
std::unique_ptr<effects::Effect> makeEffect(const char* typeName, std::initializer_list<Param> params,
                                            render::DrawContext* context = nullptr);

// Fills the 640 x 480 frame with four quadrants split at (320, 240):
// lower left red, lower right green, upper left blue, upper right yellow.
void drawQuadrants();
testsupport::Rgba quadrantColour(int x, int y);  // the colour drawQuadrants gives (x, y)

// The RGBA texels of one level of the bound 2D texture, rows bottom first.
std::vector<std::uint8_t> boundTextureLevel(int level, int* width, int* height);
int boundTextureLevelWidth(int level);
int boundTextureLevelHeight(int level);

// True when every channel differs by at most tolerance.
bool near(const testsupport::Rgba& a, const testsupport::Rgba& b, int tolerance);

class EffectGlTest : public testsupport::GlTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<timeline::Demo> demo;
};

}  // namespace effecttest
