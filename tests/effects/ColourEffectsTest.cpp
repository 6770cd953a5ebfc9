/*
 * Renders the clear and flash effects into a GL frame and reads back pixels, depth and GL state to
 * check what each one draws and leaves behind. Every test first puts the frame or the state into a
 * condition that a missing or overreaching effect would betray, then builds the effect by type
 * name with a parameter list and renders it once. The pixel checks cover the whole 640 x 480
 * frame, not samples, so an uncovered edge fails too. GL state persists between calls, so the
 * order of setup, render and readback matters.
 */
#include "effects/EffectClearBuffer.h"
#include "effects/EffectFlash.h"

#include "EffectFixture.h"
#include "platform/Gl.h"

#include <gtest/gtest.h>

#include <array>

using effecttest::EffectGlTest;
using effecttest::makeEffect;
using effecttest::near;
using testsupport::getInteger;
using testsupport::getMatrix;
using testsupport::isEnabled;
using testsupport::readPixel;
using testsupport::readPixels;
using testsupport::Rgba;

namespace {

// Starts from -1, outside the 0 to 1 depth range, so a read that GL rejects can't pass for a real
// depth.
float readDepth(int x, int y) {
    float depth = -1.0f;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth;
}

// How many pixels of the 640 x 480 frame are not `expected` within tolerance.
int pixelsOtherThan(const Rgba& expected, int tolerance) {
    const std::vector<std::uint8_t> p = readPixels(0, 0, 640, 480);
    int wrong = 0;
    // Four bytes make one pixel. Counting the misses gives one number per check instead of up to
    // 307200 separate failures.
    for (std::size_t i = 0; i < p.size(); i += 4) {
        if (!near(Rgba{p[i], p[i + 1], p[i + 2], p[i + 3]}, expected, tolerance)) ++wrong;
    }
    return wrong;
}

}  // namespace

using EffectClearBufferTest = EffectGlTest;

TEST_F(EffectClearBufferTest, ClearsColourToItsColourAndLeavesTheDepthBuffer) {
    // Fills the depth buffer with 0.25, a value no default clear gives, then puts the clear value
    // back to 1.0. If the effect cleared depth as well, the reads below would find 1.0 instead of
    // 0.25.
    glClearDepth(0.25);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
    auto clear = makeEffect("effectclearbuffer",
                            {{"color", "r", 0.2f}, {"color", "g", 0.4f}, {"color", "b", 0.6f}, {"color", "a", 1.0f}},
                            demo.get());
    clear->render(3.0f);

    // 0.2, 0.4 and 0.6 times 255 are 51, 102 and 153; the tolerance of 1 allows for rounding.
    EXPECT_EQ(pixelsOtherThan(Rgba{51, 102, 153, 255}, 1), 0);
    EXPECT_NEAR(readDepth(0, 0), 0.25f, 1e-4f);
    EXPECT_NEAR(readDepth(320, 240), 0.25f, 1e-4f);
    std::array<float, 4> clearColour{};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour.data());
    EXPECT_EQ(clearColour, (std::array<float, 4>{0.2f, 0.4f, 0.6f, 1.0f}));
}

TEST_F(EffectClearBufferTest, UnsetColourClearsToTransparentBlack) {
    // An opaque grey frame first, so that a render which cleared nothing, or left alpha alone,
    // would be counted on every pixel.
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    makeEffect("effectclearbuffer", {}, demo.get())->render(0.0f);
    EXPECT_EQ(pixelsOtherThan(Rgba{0, 0, 0, 0}, 0), 0);
}

using EffectFlashTest = EffectGlTest;

// With texturing off the flash is one plain colour blended over every pixel
// of the viewport, even where the depth buffer would hide anything drawn.
TEST_F(EffectFlashTest, BlendsItsColourOverTheWholeViewport) {
    struct Case {
        const char* name;
        std::array<float, 4> colour;
        bool setBlend;
        float src, dst;
        bool depthTest;  // on, with the depth buffer at the near end
        Rgba expected;   // over a (0.2, 0.4, 0.6, 1) frame
    };
    // Half white gives red 0.5 + 0.5 * 0.2 = 0.6, or 153, and alpha 0.75, or 191. Additive red
    // sums to 1.2 and is clamped to 255, while green and blue keep the frame's 102 and 153.
    const Case cases[] = {
        {"opaque white", {1, 1, 1, 1}, true, GL_ONE, GL_ZERO, false, {255, 255, 255, 255}},
        {"opaque white, depth test on", {1, 1, 1, 1}, true, GL_ONE, GL_ZERO, true, {255, 255, 255, 255}},
        // 0.5 * 1 + 0.5 * frame; alpha 0.5 * 0.5 + 0.5 * 1.
        {"half white", {1, 1, 1, 0.5f}, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false, {153, 178, 204, 191}},
        {"additive red", {1, 0, 0, 1}, true, GL_ONE, GL_ONE, true, {255, 102, 153, 255}},
        // Unset colour and blend: (0, 0, 0, 0) with GL_ONE / GL_ZERO.
        {"unset", {0, 0, 0, 0}, false, 0, 0, false, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        // Depth 0 is the near end: under GL's default GL_LESS test no fragment could pass, so the
        // flash shows only if it gets round the depth test.
        glClearDepth(0.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glClearDepth(1.0);
        if (c.depthTest) glEnable(GL_DEPTH_TEST);
        else glDisable(GL_DEPTH_TEST);

        auto flash = c.setBlend ? makeEffect("effectflash", {{"color", "r", c.colour[0]},
                                                             {"color", "g", c.colour[1]},
                                                             {"color", "b", c.colour[2]},
                                                             {"color", "a", c.colour[3]},
                                                             {"blend", "src", c.src},
                                                             {"blend", "dst", c.dst}}, demo.get())
                                : makeEffect("effectflash", {}, demo.get());
        flash->render(1.0f);
        EXPECT_EQ(pixelsOtherThan(c.expected, 1), 0) << "centre " << testing::PrintToString(readPixel(320, 240));
    }
}

TEST_F(EffectFlashTest, LeavesDepthTestTexturingAndMatricesAsTheyWere) {
    // A texture bound and enabled by an earlier pass: the flash draws with it
    // but neither unbinds nor disables it.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const unsigned char texel[4] = {255, 255, 255, 255};
    // A single texel is already a full mipmap chain, so the texture is complete under the default
    // minifying filter.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glEnable(GL_TEXTURE_2D);
    glMatrixMode(GL_MODELVIEW);
    // A modelview other than the identity, so a matrix that was reset rather than restored would
    // show in the comparison.
    glTranslatef(1.0f, 2.0f, -3.0f);
    const auto projection = getMatrix(GL_PROJECTION_MATRIX);
    const auto modelview = getMatrix(GL_MODELVIEW_MATRIX);

    for (bool depthTest : {true, false}) {
        SCOPED_TRACE(depthTest ? "depth test on" : "depth test off");
        if (depthTest) glEnable(GL_DEPTH_TEST);
        else glDisable(GL_DEPTH_TEST);
        // Blending is the one state here that isn't preserved: it goes in enabled and is expected
        // off after the render.
        glEnable(GL_BLEND);

        auto flash =
            makeEffect("effectflash", {{"color", "r", 1}, {"color", "a", 1}, {"blend", "src", GL_ONE}}, demo.get());
        flash->render(0.0f);

        EXPECT_EQ(isEnabled(GL_DEPTH_TEST), depthTest);
        EXPECT_FALSE(isEnabled(GL_BLEND));
        EXPECT_TRUE(isEnabled(GL_TEXTURE_2D));
        EXPECT_EQ(getInteger(GL_TEXTURE_BINDING_2D), static_cast<int>(texture));
        EXPECT_EQ(getInteger(GL_MATRIX_MODE), GL_MODELVIEW);
        // A depth of 1 is the bottom of a matrix stack, so each push must have met its pop.
        EXPECT_EQ(getInteger(GL_PROJECTION_STACK_DEPTH), 1);
        EXPECT_EQ(getInteger(GL_MODELVIEW_STACK_DEPTH), 1);
        EXPECT_EQ(getMatrix(GL_PROJECTION_MATRIX), projection);
        EXPECT_EQ(getMatrix(GL_MODELVIEW_MATRIX), modelview);
        EXPECT_EQ(testsupport::drainGlErrors(), 0u);
    }
    glDeleteTextures(1, &texture);
}
