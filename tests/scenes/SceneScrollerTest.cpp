#include "SceneFixture.h"

#include "platform/Gl.h"
#include "platform/Platform.h"
#include "scenes/SceneScroller.h"

#include <cmath>
#include <optional>

namespace scenetest {
namespace {

using scenes::SceneScroller;
using testsupport::Rgba;

// The fixture image is 64 x 32 pixels, none of them black; its bottom edge lies 40 pixels
// above the bottom of the screen, so row 56 crosses its middle.
constexpr int kImageWidth = 64;
constexpr int kImageRow = 56;
constexpr double kStart = SceneScroller::kStartTime;

struct Scroller {
    std::unique_ptr<timeline::EventList> list;
    std::unique_ptr<CueEffect> cue;
    SceneScroller scene;
};

// A scroller of `demo`'s timeline whose first effect is cued by `list` (no
// effects when null), initialised with the image of `demo`'s folder.
std::unique_ptr<Scroller> makeScroller(timeline::Demo& demo, std::unique_ptr<timeline::EventList> list) {
    auto s = std::make_unique<Scroller>();
    s->scene.setContext(demo);
    if (list != nullptr) {
        s->list = std::move(list);
        s->cue = std::make_unique<CueEffect>();
        s->cue->setEventList(s->list.get());
        s->scene.setEffectCapacity(1);
        s->scene.addEffect(s->cue.get());
    }
    s->scene.init();
    return s;
}

// One frame of a fresh scroller on a timeline of its own (fresh shared
// values) at t on a black screen: lit (an event active at t) or dark (no
// event yet), its image read from the fixture folder `folder`. The
// brightness it leaves goes to `brightness` when given.
std::vector<std::uint8_t> frameAt(float t, bool lit, float* brightness = nullptr, const char* folder = "scenes") {
    timeline::Demo fresh(640, 480);
    fresh.setAssets(testsupport::fixturePath(folder), nullptr);
    auto s = makeScroller(fresh, lit ? makeEventList({{t - 1.0f, 2.0f}}) : makeEventList({}));
    glClear(GL_COLOR_BUFFER_BIT);
    s->scene.render(t);
    if (brightness != nullptr) *brightness = s->scene.brightness();
    return readFrame();
}

// First and last column of row `row` where the two frames differ.
std::optional<std::pair<int, int>> differingSpan(const std::vector<std::uint8_t>& a,
                                                 const std::vector<std::uint8_t>& b, int row) {
    std::optional<std::pair<int, int>> span;
    for (int x = 0; x < 640; ++x) {
        const std::size_t i = (static_cast<std::size_t>(row) * 640 + x) * 4;
        if (a[i] == b[i] && a[i + 1] == b[i + 1] && a[i + 2] == b[i + 2]) continue;
        if (!span) span = std::pair{x, x};
        span->second = x;
    }
    return span;
}

using SceneScrollerTest = SceneGlTest;

TEST_F(SceneScrollerTest, ImageEntersAtRightEdgeAndReachesLeftEdgeAt70PixelsPerSecond) {
    // The image is what a lit frame adds over a dark one at the same t. The
    // overlay is composed with the base frustum, which pulls points at the
    // screen's edges about one pixel towards the centre.
    struct Case {
        double sinceStart;  // seconds after 49.765
        int left;           // expected first column of the image; 640 = none on screen
    };
    const Case cases[] = {
        {-0.5, 640},                       // still right of the screen
        {0.0, 640},                        // left edge at the right screen edge
        {1.0, 640 - 70},                   // 70 pixels in after one second
        {320.0 / 70.0, 320},               // at the centre
        {640.0 / 70.0, 0},                 // left edge at the left screen edge (about 58.907)
        {640.0 / 70.0 + 0.5, -35},         // partly past the left edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sinceStart);
        const float t = static_cast<float>(kStart + c.sinceStart);
        const auto lit = frameAt(t, true);
        const auto dark = frameAt(t, false);
        const auto span = differingSpan(lit, dark, kImageRow);
        if (c.left >= 639) {
            // At most the one column the left edge may touch.
            if (span) {
                EXPECT_GE(span->first, 638);
            }
            continue;
        }
        ASSERT_TRUE(span.has_value());
        EXPECT_NEAR(span->first, std::max(c.left, 0), 2);
        EXPECT_NEAR(span->second, std::min(c.left + kImageWidth, 640) - 1, 2);
    }
    // The image spans its 32 rows from 40 pixels above the bottom.
    const float t = static_cast<float>(kStart + 320.0 / 70.0);
    const auto lit = frameAt(t, true);
    const auto dark = frameAt(t, false);
    EXPECT_TRUE(differingSpan(lit, dark, 43).has_value());
    EXPECT_TRUE(differingSpan(lit, dark, 70).has_value());
    EXPECT_FALSE(differingSpan(lit, dark, 36).has_value());
    EXPECT_FALSE(differingSpan(lit, dark, 76).has_value());
}

TEST_F(SceneScrollerTest, LitImageAddsItsTexelsAtTheFadedBrightnessTheRightWayUp) {
    // The fixture's left half is white, its right half yellow below and cyan
    // above (rows bottom first, as the file stores them).
    const float t = static_cast<float>(kStart + 320.0 / 70.0);  // left edge at column 320
    float brightness = 0.0f;
    frameAt(t, true, &brightness);
    // Trigger then a fading step in the same first frame: alpha 0.95 of each
    // texel added to black.
    EXPECT_NEAR(brightness, 0.95f, 1e-6);
    struct Spot {
        int x, y;
        Rgba colour;
    };
    const Spot spots[] = {
        {330, 48, {242, 242, 242, 255}},  // lower left: white
        {330, 66, {242, 242, 242, 255}},  // upper left: white
        {375, 48, {242, 242, 0, 255}},    // lower right: yellow
        {375, 66, {0, 242, 242, 255}},    // upper right: cyan
    };
    for (const Spot& s : spots) {
        SCOPED_TRACE(s.x * 1000 + s.y);
        const Rgba c = testsupport::readPixel(s.x, s.y);
        EXPECT_NEAR(c.r, s.colour.r, 2);
        EXPECT_NEAR(c.g, s.colour.g, 2);
        EXPECT_NEAR(c.b, s.colour.b, 2);
    }
}

TEST_F(SceneScrollerTest, ImageRefusedAfterItsSizeIsDrawnPlainWhite) {
    // The header promises 64 x 32 pixels that the file does not hold: the
    // size stays in the record, with no texture.
    constexpr const char* kRefused = "scenes/refused";
    const float t = static_cast<float>(kStart + 320.0 / 70.0);
    const auto lit = frameAt(t, true, nullptr, kRefused);
    const auto dark = frameAt(t, false, nullptr, kRefused);
    const auto span = differingSpan(lit, dark, kImageRow);
    ASSERT_TRUE(span.has_value());
    EXPECT_NEAR(span->first, 320, 2);
    EXPECT_NEAR(span->second, 320 + kImageWidth - 1, 2);
    frameAt(t, true, nullptr, kRefused);
    const Rgba c = testsupport::readPixel(375, 66);
    EXPECT_NEAR(c.r, 242, 2);
    EXPECT_NEAR(c.g, 242, 2);
    EXPECT_NEAR(c.b, 242, 2);
}

TEST_F(SceneScrollerTest, NothingOfTheImageAddsBeforeTheFirstEventOrWithoutAnImage) {
    // Reference: a scroller whose image is missing draws only its axes.
    const float t = static_cast<float>(kStart + 4.0);
    demo->setAssets(testsupport::fixturePath("scenes/no-such-folder"), nullptr);
    auto empty = makeScroller(*demo, makeEventList({{t - 1.0f, 2.0f}}));
    EXPECT_EQ(empty->scene.image().width, 0u);
    EXPECT_EQ(empty->scene.image().textureName, 0u);
    empty->scene.render(t);  // lit, but the quad has no size
    EXPECT_GT(empty->scene.brightness(), 0.9f);
    const auto axesOnly = readFrame();
    // The axes show all the same.
    EXPECT_EQ(testsupport::readPixel(100, 40).r, 255);

    timeline::Demo fresh(640, 480);  // the shared values from their start
    fresh.setAssets(testsupport::fixturePath("scenes"), nullptr);
    auto waiting = makeScroller(fresh, makeEventList({{t + 10.0f, 1.0f}}));
    ASSERT_EQ(waiting->scene.image().width, 64u);
    for (float frameTime : {t, t + 0.5f}) {
        glClear(GL_COLOR_BUFFER_BIT);
        waiting->scene.render(frameTime);
        EXPECT_EQ(waiting->scene.brightness(), 0.0f);
    }
    // The axes are drawn textured with the image at whatever texture
    // coordinate is current; one inside the white quarter keeps their colours.
    glClear(GL_COLOR_BUFFER_BIT);
    glTexCoord2f(0.25f, 0.25f);
    waiting->scene.render(t);
    EXPECT_TRUE(readFrame() == axesOnly);
}

TEST_F(SceneScrollerTest, FadesOneStepPerFrameMoreThan30MillisecondsApart) {
    auto s = makeScroller(*demo, makeEventList({{50.0f, 0.1f}}));
    struct Frame {
        float t;
        float brightness;
        float lastStep;
    };
    const Frame frames[] = {
        {50.0f, 0.95f, 50.0f},     // trigger, then the first step
        {50.02f, 1.0f, 50.0f},     // 0.02 s later: lit, no step
        {50.025f, 1.0f, 50.0f},    // 0.025 s: still no step
        {50.04f, 0.95f, 50.04f},   // more than 0.03 s: a step, the event still on
        {50.1f, 0.9f, 50.1f},      // the event ended (end excluded); a step
        {50.12f, 0.9f, 50.1f},
        {50.135f, 0.85f, 50.135f},
        {60.0f, 0.8f, 60.0f},      // a long gap: exactly one step
        {60.01f, 0.8f, 60.0f},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.t);
        s->scene.render(f.t);
        EXPECT_NEAR(s->scene.brightness(), f.brightness, 1e-5);
        EXPECT_EQ(s->scene.lastStepTime(), f.lastStep);
    }
    // 16 more steps reach a hair below 0, which ends the fade.
    float t = 60.0f;
    for (int i = 0; i < 16; ++i) s->scene.render(t += 0.04f);
    const float end = s->scene.brightness();
    EXPECT_LT(end, 0.0f);
    EXPECT_GT(end, -1e-5f);
    for (int i = 0; i < 5; ++i) s->scene.render(t += 0.04f);
    EXPECT_EQ(s->scene.brightness(), end);
    EXPECT_EQ(s->scene.lastStepTime(), t);
}

TEST_F(SceneScrollerTest, SharedValuesCarryAcrossScrollers) {
    auto first = makeScroller(*demo, makeEventList({{50.0f, 0.1f}}));
    auto second = makeScroller(*demo, makeEventList({}));
    first->scene.render(50.0f);
    second->scene.render(50.02f);  // too soon for a step, whichever scroller
    EXPECT_NEAR(second->scene.brightness(), 0.95f, 1e-6);
    second->scene.render(50.05f);
    EXPECT_NEAR(first->scene.brightness(), 0.9f, 1e-6);
    // A scroller of another timeline shares nothing with them.
    timeline::Demo other(640, 480);
    other.setAssets(testsupport::fixturePath("scenes"), nullptr);
    auto elsewhere = makeScroller(other, makeEventList({}));
    EXPECT_EQ(elsewhere->scene.brightness(), SceneScroller::kStartBrightness);
    EXPECT_EQ(elsewhere->scene.lastStepTime(), SceneScroller::kStartLastStepTime);
}

TEST_F(SceneScrollerTest, WithoutEffectsNeverLights) {
    // No first effect: the cue counts as absent.
    auto s = makeScroller(*demo, nullptr);
    for (float t : {50.0f, 51.0f, 52.0f}) s->scene.render(t);
    EXPECT_EQ(s->scene.brightness(), 0.0f);
    EXPECT_EQ(s->scene.lastStepTime(), 52.0f);
}

TEST_F(SceneScrollerTest, InitInitialisesEffectsAndRenderNeverRendersThem) {
    auto s = makeScroller(*demo, makeEventList({{50.0f, 1.0f}}));
    EXPECT_EQ(s->cue->inits, 1);
    EXPECT_EQ(testsupport::getInteger(GL_LINE_SMOOTH_HINT), GL_NICEST);
    EXPECT_EQ(testsupport::getInteger(GL_POLYGON_SMOOTH_HINT), GL_NICEST);
    EXPECT_FALSE(testsupport::isEnabled(GL_LINE_SMOOTH));
    s->scene.render(50.5f);
    EXPECT_TRUE(s->cue->renders.empty());
}

TEST_F(SceneScrollerTest, LeavesBlendingAndTexturingOffAndTheStacksBalanced) {
    auto s = makeScroller(*demo, makeEventList({{50.0f, 1.0f}}));
    glMatrixMode(GL_PROJECTION);
    const auto projection = testsupport::getMatrix(GL_PROJECTION_MATRIX);
    s->scene.render(50.5f);
    EXPECT_FALSE(testsupport::isEnabled(GL_BLEND));
    EXPECT_FALSE(testsupport::isEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(testsupport::getInteger(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(testsupport::stackDepth(GL_PROJECTION_STACK_DEPTH), 1);
    EXPECT_EQ(testsupport::stackDepth(GL_MODELVIEW_STACK_DEPTH), 1);
    EXPECT_EQ(testsupport::getMatrix(GL_PROJECTION_MATRIX), projection);
    EXPECT_EQ(testsupport::drainGlErrors(), 0u);
}

}  // namespace
}  // namespace scenetest
