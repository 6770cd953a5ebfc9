// ScenePlano frames: the picture overlay and letterbox bars read back as
// pixels, the picture chosen by time and selector, the flash level, the
// flying copies' step and fading, the particle emitter's two courses, and the
// matrix stacks and GL state a frame leaves behind across the whole timeline.
#include "PlanoFixture.h"

#include "gfx/Random.h"
#include "platform/Gl.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace planotest {
namespace {

using scenes::ScenePlano;
using testsupport::Rgba;
using testsupport::getInteger;
using testsupport::readPixel;
using testsupport::readPixels;

// The largest red value in rows [y0, y1) of the frame.
int maxRed(int y0, int y1) {
    const std::vector<std::uint8_t> pixels = readPixels(0, y0, 640, y1 - y0);
    int red = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) red = std::max<int>(red, pixels[i]);
    return red;
}

// Each of the 40 rows at the top and at the bottom is black (the bars draw
// over whatever the 3D pass left there, with blending off).
void expectBars() {
    for (int y : {0, 20, 39, 440, 460, 479}) {
        for (int x : {0, 320, 639}) {
            const Rgba p = readPixel(x, y);
            EXPECT_EQ(p.r, 0) << x << ", " << y;
            EXPECT_EQ(p.g, 0) << x << ", " << y;
            EXPECT_EQ(p.b, 0) << x << ", " << y;
        }
    }
}

TEST_F(PlanoTest, AtT100OnlyTheBarsAreDrawnOfTheOverlay) {
    auto scene = makeReadyScene();
    cueLists[1].addEvent(0.0f, 300.0f, 1.0f);  // flash at full strength throughout
    frame(*scene, 100.0f);
    expectBars();
    // Nothing red in between: the red picture (layer 0) is not drawn.
    EXPECT_EQ(maxRed(41, 439), 0);
    // The 3D pass does draw there (lines, squares).
    EXPECT_NE(readPixels(0, 41, 640, 398), std::vector<std::uint8_t>(640 * 398 * 4, 0));
}

TEST_F(PlanoTest, BeforeTheMidSectionThePictureFillsTheBoxBetweenTheBars) {
    auto scene = makeReadyScene();
    cueLists[1].addEvent(0.0f, 300.0f, 1.0f);
    frame(*scene, 40.0f);
    expectBars();
    // Layer 0 (pure red) added over the 3D pass, which has no red, at the
    // flash level: cue B sets 1 and the fade step of the same frame takes
    // 0.05 off. (The picture's own edge lies just inside the window's: x from
    // 2 to 637.)
    for (int y : {41, 240, 438}) {
        for (int x : {2, 320, 637}) EXPECT_NEAR(readPixel(x, y).r, 242, 1) << x << ", " << y;
    }
}

TEST_F(PlanoTest, AtT200TheYearPictureShowsWithTheFlashLevelOfThePreviousFrame) {
    auto scene = makeReadyScene();
    frame(*scene, 199.98f);  // sets the flash level to 192.235 / t for the next frame
    frame(*scene, 200.0f);   // 0.02 s later: no fade step
    EXPECT_EQ(static_cast<unsigned>(getInteger(GL_TEXTURE_BINDING_2D)), scene->texture(Texture::Year).textureName);
    const float alpha = static_cast<float>(192.235 / 199.98);
    const int expected = static_cast<int>(std::lround(255.0f * alpha));  // white x alpha, added to black
    const Rgba centre = readPixel(320, 240);
    EXPECT_NEAR(centre.r, expected, 2);
    EXPECT_NEAR(centre.g, expected, 2);
    EXPECT_NEAR(centre.b, expected, 2);
    EXPECT_NEAR(state().flashLevel, 192.235 / 200.0, 1e-6);
    expectBars();
}

TEST_F(PlanoTest, FlashLevelFadesBy005PerSlowStepAfterCueB) {
    auto scene = makeReadyScene();
    cueLists[1].addEvent(20.0f, 0.01f, 1.0f);
    frame(*scene, 20.0f);  // 1, then the first fade step
    EXPECT_FLOAT_EQ(state().flashLevel, 0.95f);
    frame(*scene, 20.02f);  // no step
    EXPECT_FLOAT_EQ(state().flashLevel, 0.95f);
    frame(*scene, 20.04f);
    EXPECT_FLOAT_EQ(state().flashLevel, 0.9f);
    for (int k = 1; k <= 40; ++k) frame(*scene, 20.04f + 0.04f * static_cast<float>(k));
    // Stops once it is no longer above 0 (it may end a rounding error below).
    EXPECT_LE(state().flashLevel, 1e-6f);
    EXPECT_GE(state().flashLevel, -0.0500001f);
}

TEST_F(PlanoTest, PictureBoundForEachTimeAndSelector) {
    auto scene = makeReadyScene();
    struct Case {
        float t;
        int selector;
        Texture picture;
    };
    const Case cases[] = {
        {10.0f, 1, Texture::Layer0},   {100.0f, 1, Texture::Layer0},  // bound though hidden
        {106.71f, 1, Texture::Trace},  {119.9f, 1, Texture::Trace},
        {120.0f, 1, Texture::Sun},     {135.1f, 1, Texture::Sun},
        {135.2f, 1, Texture::Layer2},  {149.3f, 1, Texture::Layer2},
        {150.0f, 1, Texture::Layer3},  {150.0f, 2, Texture::Layer4},
        {150.0f, 3, Texture::Layer5},  {150.0f, 4, Texture::Layer5},
        {170.0f, 1, Texture::Light},   {192.2f, 1, Texture::Light},  // the ribbon's texture
        {192.3f, 1, Texture::Year},
    };
    for (const Case& c : cases) {
        resetFrameState();
        // Walk the selector to the wanted value with cue-A frames: 3, 2, 4.
        if (c.selector != 1) {
            timeline::EventList& list = cueLists[0];
            list = timeline::EventList();
            list.addEvent(1.0f, 1.0f, 1.0f);
            for (int k = 0; state().pictureSelector != c.selector && k < 3; ++k) {
                frame(*scene, 1.0f + 0.1f * static_cast<float>(k));
            }
            ASSERT_EQ(state().pictureSelector, c.selector);
        }
        frame(*scene, c.t);
        EXPECT_EQ(static_cast<unsigned>(getInteger(GL_TEXTURE_BINDING_2D)), scene->texture(c.picture).textureName)
            << "t = " << c.t << ", selector " << c.selector;
    }
}

TEST_F(PlanoTest, CopiesStepBy6AndWrapToTheCorridorEndWithNewYAndZ) {
    auto scene = makeReadyScene();
    std::vector<ScenePlano::CopyPosition> before;
    for (unsigned i = 0; i < scene->copyCount(); ++i) before.push_back(scene->copyPosition(i));
    frame(*scene, 10.0f);  // a step is due
    int wrapped = 0;
    for (int k = 1; k <= 70; ++k) {
        // Copies near -400 wrap within these frames.
        for (unsigned i = 0; i < scene->copyCount(); ++i) before[i] = scene->copyPosition(i);
        frame(*scene, 10.0f + 0.03f * static_cast<float>(k));
        for (unsigned i = 0; i < scene->copyCount(); ++i) {
            const ScenePlano::CopyPosition& c = scene->copyPosition(i);
            if (before[i].x - 6.0f < -400.0f) {
                ++wrapped;
                EXPECT_EQ(c.x, 400.0f);
                EXPECT_LE(std::fabs(c.y), 20.0f);
                EXPECT_LE(std::fabs(c.z), 20.0f);
            } else {
                EXPECT_EQ(c.x, before[i].x - 6.0f);
                EXPECT_EQ(c.y, before[i].y);
                EXPECT_EQ(c.z, before[i].z);
            }
        }
    }
    EXPECT_GT(wrapped, 0);
    // 0.01 s later no copy moves.
    for (unsigned i = 0; i < scene->copyCount(); ++i) before[i] = scene->copyPosition(i);
    frame(*scene, 10.0f + 0.03f * 70.0f + 0.01f);
    for (unsigned i = 0; i < scene->copyCount(); ++i) EXPECT_EQ(scene->copyPosition(i).x, before[i].x);
}

TEST_F(PlanoTest, CopiesFadeByTheFactorOncePerCopyAndComeBackAfter135151) {
    auto scene = makeReadyScene();
    const gfx::AseObject& object = *scene->objectScene().getObject(0);
    frame(*scene, 40.0f);  // before 49.765 the colour is left alone
    EXPECT_EQ(object.color[3], 1.0f);
    frame(*scene, 50.0f);
    double expected = 1.0;
    for (int i = 0; i < 200; ++i) expected = static_cast<float>(expected * 49.765 / 50.0);
    EXPECT_NEAR(object.color[3], expected, 1e-5);
    EXPECT_LT(object.color[3], 0.5f);
    frame(*scene, 50.03f);  // and again on the next frame
    EXPECT_LT(object.color[3], expected * 0.5);
    frame(*scene, 140.0f);
    EXPECT_EQ(object.color[3], 1.0f);
    EXPECT_EQ(object.color[2], 1.0f) << "r, g, b are written back unchanged";
}

TEST_F(PlanoTest, ParticlesCircleOnTheRibbonWidthThenRunInALine) {
    auto scene = makeReadyScene();
    frame(*scene, 40.0f);  // the ribbon grows to 5.0625 first in this frame
    gfx::Vec3 p = scene->emitterPosition();
    EXPECT_FLOAT_EQ(p.x, -10.0f);  // one step from 0
    EXPECT_FLOAT_EQ(p.y, std::sin(80.0f) * 5.0625f);
    EXPECT_FLOAT_EQ(p.z, std::cos(80.0f) * 5.0625f);
    EXPECT_FLOAT_EQ(scene->emitter().life(), static_cast<float>(35.6 / 40.0 * 600.0));
    EXPECT_EQ(scene->emitter().origin().x, p.x);

    frame(*scene, 60.0f);
    p = scene->emitterPosition();
    EXPECT_FLOAT_EQ(p.x, static_cast<float>(60.0 - 49.795 - 400.0));
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(scene->emitter().life(), 600.0f);

    // Outside both windows the emitter stays where it was and is not updated.
    const float lastUpdate = scene->emitter().lastUpdateTime();
    frame(*scene, 95.0f);
    EXPECT_EQ(scene->emitterPosition().x, p.x);
    EXPECT_EQ(scene->emitter().lastUpdateTime(), lastUpdate);
}

TEST_F(PlanoTest, FewerThanThreeEffectsLeaveTheMissingCuesAbsent) {
    auto scene = makeReadyScene(1);  // only the effect of cue A
    cueLists[0].addEvent(107.0f, 1.0f, 1.0f);
    cueLists[1].addEvent(107.0f, 1.0f, 1.0f);  // lists of effects the scene does not hold
    cueLists[2].addEvent(107.0f, 1.0f, 1.0f);
    frame(*scene, 107.0f);
    frame(*scene, 107.04f);
    EXPECT_EQ(state().rollSpeed, 7.0f) << "cue A is there";
    EXPECT_EQ(state().pictureSelector, 2);
    EXPECT_FLOAT_EQ(state().zoom, 1.1f) << "no cue C resets the zoom";
    EXPECT_LT(state().flashLevel, 0.0f + 1e-6f) << "no cue B flashes";
    // Set on the first frame: 800 / 10 groups, and 40 / 10.
    EXPECT_EQ(state().ringSpacing, 80.0f);
    EXPECT_EQ(state().ringWidth, 4.0f);

    auto bare = makeScene(0);
    bare->init();
    frame(*bare, 50.0f);
    EXPECT_EQ(testsupport::drainGlErrors(), 0u);
}

// ---- Balance and final state ------------------------------------------------

void expectFinalState(float t, bool linesDrawn) {
    const std::string at = "t = " + std::to_string(t);
    EXPECT_EQ(testsupport::drainGlErrors(), 0u) << at;
    EXPECT_EQ(getInteger(GL_PROJECTION_STACK_DEPTH), 1) << at;
    EXPECT_EQ(getInteger(GL_MODELVIEW_STACK_DEPTH), 1) << at;
    EXPECT_EQ(getInteger(GL_MATRIX_MODE), GL_MODELVIEW) << at;
    for (GLenum cap : {GL_BLEND, GL_TEXTURE_2D, GL_DEPTH_TEST, GL_LINE_SMOOTH}) {
        EXPECT_FALSE(testsupport::isEnabled(cap)) << at << ", capability " << cap;
    }
    float colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0], 0.0f) << at;
    EXPECT_EQ(colour[1], 0.0f) << at;
    EXPECT_EQ(colour[2], 0.0f) << at;
    EXPECT_EQ(colour[3], 1.0f) << at;
    if (linesDrawn) {
        float width = 0;
        glGetFloatv(GL_LINE_WIDTH, &width);
        EXPECT_EQ(width, 0.25f) << at;
    }
    // The base frustum is still on the projection stack; the modelview is untouched.
    const std::array<float, 16> projection = testsupport::getMatrix(GL_PROJECTION_MATRIX);
    EXPECT_FLOAT_EQ(projection[0], 1.0f) << at;
    EXPECT_FLOAT_EQ(projection[10], -21.0f / 19.0f) << at;
    EXPECT_FLOAT_EQ(projection[11], -1.0f) << at;
    const std::array<float, 16> modelview = testsupport::getMatrix(GL_MODELVIEW_MATRIX);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(modelview[i], i % 5 == 0 ? 1.0f : 0.0f) << at;
}

class PlanoSweepTest : public PlanoTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PlanoSweepTest, StacksBalancedAndStateAsLeftAcrossTheTimeline) {
    const bool withAssets = GetParam();
    if (withAssets) writeAssets();
    auto scene = makeScene();
    scene->init();
    cueLists[0].addEvent(80.0f, 5.0f, 1.0f);
    cueLists[1].addEvent(150.0f, 1.0f, 1.0f);
    cueLists[2].addEvent(170.0f, 2.0f, 1.0f);
    bool linesDrawn = false;
    // Every 3.7 s from 0 to 200, plus the windows' edges.
    std::vector<float> times;
    for (float t = 0.2f; t <= 200.0f; t += 3.7f) times.push_back(t);
    for (float t : {49.0f, 49.77f, 49.795f, 64.04f, 106.702f, 106.72f, 135.151f, 163.235f, 166.59f, 192.235f}) {
        times.push_back(t);
    }
    std::sort(times.begin(), times.end());
    for (float t : times) {
        frame(*scene, t);
        linesDrawn = linesDrawn || (t > 49.795 && t < 135.151);
        expectFinalState(t, linesDrawn);
    }
}

INSTANTIATE_TEST_SUITE_P(Assets, PlanoSweepTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? std::string("Present") : std::string("Missing");
                         });

}  // namespace
}  // namespace planotest
