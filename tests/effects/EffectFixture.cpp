/*
 * Builds effects for the tests, paints a known picture and reads textures back to compare with it.
 * One quadrant table feeds both the painting and the expected colours, so the two cannot drift
 * apart. The texture helpers act on whatever is bound to GL_TEXTURE_2D, so a test binds its
 * texture first.
 */
#include "EffectFixture.h"

#include "platform/Gl.h"

#include <cstdlib>

namespace effecttest {

using testsupport::Rgba;

std::unique_ptr<effects::Effect> makeEffect(const char* typeName, std::initializer_list<Param> params,
                                            render::DrawContext* context) {
    std::unique_ptr<effects::Effect> effect = effects::EffectFactory().createEffect(typeName);
    if (context != nullptr) effect->setContext(*context);
    for (const Param& p : params) effect->setParameter(p.param, p.component, p.value);
    return effect;
}

namespace {
struct Quadrant {
    int x, y;
    Rgba colour;
};
// The order matters: quadrantColour indexes this table with 1 for the right half plus 2 for the
// upper half.
const Quadrant kQuadrants[] = {
    {0, 0, {255, 0, 0, 255}},
    {320, 0, {0, 255, 0, 255}},
    {0, 240, {0, 0, 255, 255}},
    {320, 240, {255, 255, 0, 255}},
};
}  // namespace

// Scissored clears ignore the viewport, so the picture fills the frame even after a test has
// shrunk it.
void drawQuadrants() {
    glEnable(GL_SCISSOR_TEST);
    for (const Quadrant& q : kQuadrants) {
        glScissor(q.x, q.y, 320, 240);
        glClearColor(q.colour.r / 255.0f, q.colour.g / 255.0f, q.colour.b / 255.0f, q.colour.a / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    // Tests that clear after this count on transparent black.
    glClearColor(0, 0, 0, 0);
}

Rgba quadrantColour(int x, int y) {
    // (330, 250) gives 1 + 2 = 3, yellow; x = 320 already counts as right.
    const int index = (x >= 320 ? 1 : 0) + (y >= 240 ? 2 : 0);
    return kQuadrants[index].colour;
}

int boundTextureLevelWidth(int level) {
    GLint v = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &v);
    return v;
}

int boundTextureLevelHeight(int level) {
    GLint v = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &v);
    return v;
}

std::vector<std::uint8_t> boundTextureLevel(int level, int* width, int* height) {
    *width = boundTextureLevelWidth(level);
    *height = boundTextureLevelHeight(level);
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(*width) * *height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

bool near(const Rgba& a, const Rgba& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

void EffectGlTest::SetUp() {
    GlTest::SetUp();
    demo = std::make_unique<timeline::Demo>(640, 480);
}

void EffectGlTest::TearDown() {
    // Reverses SetUp: the Demo goes before the base fixture it was built on.
    demo.reset();
    GlTest::TearDown();
}

}  // namespace effecttest
