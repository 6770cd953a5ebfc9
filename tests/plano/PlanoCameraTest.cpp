// ScenePlano camera: path choice, the shared stepping index, the default eye
// of an empty path, roll and zoom with their cues, and the ribbon width rules.
#include "PlanoFixture.h"

#include "platform/Gl.h"

#include <cmath>
#include <vector>

namespace planotest {
namespace {

using scenes::ScenePlano;

gfx::Vec3 pointOf(const gfx::Path& path, int index) {
    gfx::Vec3 p(-1e9f, -1e9f, -1e9f);
    path.getPoint(index, p);
    return p;
}

void expectEye(const ScenePlano& scene, const gfx::Vec3& expected, const char* what) {
    const gfx::Vec3 eye = scene.frameState().eye;
    EXPECT_EQ(eye.x, expected.x) << what;
    EXPECT_EQ(eye.y, expected.y) << what;
    EXPECT_EQ(eye.z, expected.z) << what;
}

TEST_F(PlanoTest, CameraRidesPathBFrom49UntilJustBefore135151) {
    auto scene = makeReadyScene();
    struct Case {
        float t;
        bool pathB;
    };
    const Case cases[] = {{48.99f, false}, {49.0f, true}, {100.0f, true}, {135.15f, true}, {135.2f, false}};
    for (const Case& c : cases) {
        resetFrameState();
        frame(*scene, c.t);  // one step: index 1
        ASSERT_EQ(state().cameraIndex, 1u);
        const gfx::Path& path = c.pathB ? scene->cameraPathB() : scene->cameraPathA();
        expectEye(*scene, pointOf(path, 1), c.pathB ? "path B" : "path A");
    }
}

TEST_F(PlanoTest, CameraIndexRunsToThePointCountInclusiveThenWraps) {
    auto scene = makeReadyScene();
    const gfx::Path& a = scene->cameraPathA();  // five points
    // 0.03 s apart: every frame takes a step.
    const unsigned expectedIndex[] = {1, 2, 3, 4, 5, 0, 1, 2};
    for (int k = 0; k < 8; ++k) {
        frame(*scene, 1.0f + 0.03f * static_cast<float>(k));
        EXPECT_EQ(state().cameraIndex, expectedIndex[k]) << "frame " << k;
        // Index 5 gives the fifth point again.
        expectEye(*scene, pointOf(a, std::min<int>(static_cast<int>(expectedIndex[k]), 4)), "path A");
    }
    // A frame less than 0.02 s after the last step keeps the index.
    const unsigned index = state().cameraIndex;
    frame(*scene, 1.0f + 0.03f * 7.0f + 0.01f);
    EXPECT_EQ(state().cameraIndex, index);
}

TEST_F(PlanoTest, CameraIndexIsSharedAcrossThePathChange) {
    auto scene = makeReadyScene();
    const gfx::Path& b = scene->cameraPathB();  // three points
    frame(*scene, 48.91f);
    frame(*scene, 48.94f);
    ASSERT_EQ(state().cameraIndex, 2u);
    frame(*scene, 49.0f);  // on path B now: 3, its point count, gives its last point
    EXPECT_EQ(state().cameraIndex, 3u);
    expectEye(*scene, pointOf(b, 2), "last point of B");
    frame(*scene, 49.03f);
    EXPECT_EQ(state().cameraIndex, 0u);
    expectEye(*scene, pointOf(b, 0), "first point of B");
}

TEST_F(PlanoTest, EmptyCameraPathKeepsTheDefaultEyeThatSeesTheCorridor) {
    writeAssets({"9cranes_campath01_v2.ASE", "9cranes_pathcirculo.ASE"});
    auto scene = makeScene();
    scene->init();
    ASSERT_EQ(scene->cameraPathA().getPointCount(), 0);

    frame(*scene, 30.0f);  // ring groups along the corridor
    expectEye(*scene, gfx::Vec3(ScenePlano::kEmptyPathEyeX, ScenePlano::kEmptyPathEyeY, ScenePlano::kEmptyPathEyeZ),
              "default");
    EXPECT_EQ(state().cameraIndex, 0u);  // 1 is past the point count 0
    const std::vector<std::uint8_t> pixels = testsupport::readPixels(0, 41, 640, 398);
    int ringPixels = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        if (pixels[i + 1] > 20) ++ringPixels;  // the rings' green; nothing else is green here
    }
    EXPECT_GT(ringPixels, 500) << "the rings along the corridor are in view";
}

TEST_F(PlanoTest, RollKickOfCueAThenHalvingSpeedAndPictureSelectorCycle) {
    auto scene = makeReadyScene();
    cueLists[0].addEvent(10.0f, 0.1f, 1.0f);
    struct Step {
        float t;
        float angle;
        float speed;
        int selector;
    };
    // Frames 0.04 s apart: each takes a roll step (+1 and a halved speed).
    const Step steps[] = {
        {10.0f, 8.0f, 7.0f, 3},     // cue: speed 7
        {10.04f, 16.0f, 7.0f, 2},   // halved to 3.5, kicked to 7 again
        {10.08f, 24.0f, 7.0f, 4},
        {10.12f, 28.5f, 3.5f, 4},   // cue over: 24 + 1 + 3.5
        {10.16f, 31.25f, 1.75f, 4},  // 28.5 + 1 + 1.75
    };
    for (const Step& s : steps) {
        frame(*scene, s.t);
        EXPECT_FLOAT_EQ(state().rollAngle, s.angle) << "t = " << s.t;
        EXPECT_FLOAT_EQ(state().rollSpeed, s.speed) << "t = " << s.t;
        EXPECT_EQ(state().pictureSelector, s.selector) << "t = " << s.t;
    }
}

// A frame that comes after several short events of cue A (a late start, a
// stall) finds the cursor behind: each question moves it one event on. The
// frame asks once, so the roll kick and the picture selector see the same
// answer, and the cursor moves one event per frame. At 10.05 s the first
// question answers event 1 (already over, reported because it has started);
// a second question in the same frame would answer event 2, and on the next
// frame the roll would find the list exhausted and lose its kick.
TEST_F(PlanoTest, RollKickAndPictureSelectorFollowOneAnswerPerFrameWhileTheCursorCatchesUp) {
    auto scene = makeReadyScene();
    timeline::EventList& list = cueLists[0];
    for (float start : {10.0f, 10.02f, 10.04f, 10.06f}) list.addEvent(start, 0.01f, 1.0f);
    struct Step {
        float t;
        int cursor;
        float angle;
        float speed;
        int selector;
    };
    // Frames 0.04 s apart, all after the last event's end: each takes a roll
    // step (+1 and a halved speed).
    const Step steps[] = {
        {10.05f, 1, 8.0f, 7.0f, 3},    // kick: speed 7
        {10.09f, 2, 16.0f, 7.0f, 2},   // halved to 3.5, kicked to 7 again
        {10.13f, 3, 24.0f, 7.0f, 4},
        {10.17f, 3, 28.5f, 3.5f, 4},   // caught up, no event: 24 + 1 + 3.5
    };
    for (const Step& s : steps) {
        frame(*scene, s.t);
        EXPECT_EQ(list.getCursor(), s.cursor) << "t = " << s.t;
        EXPECT_FLOAT_EQ(state().rollAngle, s.angle) << "t = " << s.t;
        EXPECT_FLOAT_EQ(state().rollSpeed, s.speed) << "t = " << s.t;
        EXPECT_EQ(state().pictureSelector, s.selector) << "t = " << s.t;
    }
}

// Cue C (the zoom reset) is asked once per frame too, after cues A and B: with
// one list shared by the three cues, the first frame after a jump past its
// events moves the cursor three events on, one per cue, in the order A, B, C.
TEST_F(PlanoTest, OneListSharedByTheThreeCuesMovesOneEventPerCuePerFrame) {
    auto scene = makeReadyScene();
    timeline::EventList shared;
    for (float start : {110.0f, 110.02f, 110.04f, 110.06f, 110.08f, 110.1f}) shared.addEvent(start, 0.01f, 1.0f);
    for (effects::EffectTest& e : cueEffects) e.setEventList(&shared);
    frame(*scene, 109.0f);  // before the events: zoom 0.55, nothing moves
    ASSERT_EQ(shared.getCursor(), 0);
    frame(*scene, 111.0f);
    EXPECT_EQ(shared.getCursor(), 3);
    EXPECT_EQ(state().rollSpeed, 7.0f) << "cue A";
    EXPECT_NEAR(state().flashLevel, 0.95f, 1e-6f) << "cue B, then a fade step";
    EXPECT_NEAR(state().zoom, 0.55f, 1e-6f) << "cue C, then a zoom step";
    frame(*scene, 111.04f);
    EXPECT_EQ(shared.getCursor(), 5);  // A and B take the last two; C finds none
    EXPECT_NEAR(state().zoom, 1.1f, 1e-6f) << "no cue C";
}

TEST_F(PlanoTest, ZoomGrowsAfter106971AndCueCStartsItFromZero) {
    auto scene = makeReadyScene();
    cueLists[2].addEvent(110.0f, 0.1f, 1.0f);
    struct Step {
        float t;
        float zoom;
    };
    const Step steps[] = {
        {106.9f, 0.0f},    // too early, though a step would be due
        {107.0f, 0.55f},
        {107.04f, 1.1f},
        {107.05f, 1.1f},   // no step 0.01 s later
        {107.08f, 1.65f},
        {110.0f, 0.55f},   // cue C: from 0, and a step on the same frame
        {110.02f, 0.0f},   // cue C, no step due
        {110.2f, 0.55f},   // cue over
    };
    for (const Step& s : steps) {
        frame(*scene, s.t);
        EXPECT_NEAR(state().zoom, s.zoom, 1e-5f) << "t = " << s.t;
    }
}

// ---- Ribbon width ----------------------------------------------------------

TEST_F(PlanoTest, RibbonGrowsFrom5OnlyWhenEveryFrameIsAStepAfter4794) {
    auto scene = makeReadyScene();
    std::vector<float> widths;
    for (int k = 0; k < 400; ++k) {
        frame(*scene, 5.0f + 0.03f * static_cast<float>(k));
        widths.push_back(state().ribbonWidth);
    }
    EXPECT_FLOAT_EQ(widths[0], 5.0625f);
    EXPECT_NEAR(widths[1], 5.1266f, 1e-4f);
    std::size_t reached = 0;
    while (reached < widths.size() && widths[reached] < 100.0f) ++reached;
    ASSERT_LT(reached, widths.size()) << "reaches 100";
    EXPECT_GT(reached, 50u) << "grows over many frames";
    for (std::size_t k = 1; k <= reached; ++k) {
        const float w = widths[k - 1];
        EXPECT_FLOAT_EQ(widths[k], w * (w * 0.0025f + 1.0f)) << k;
    }
    // Having reached 100 or more it stays where it is (not clamped to 100).
    EXPECT_GT(widths[reached], 100.0f);
    for (std::size_t k = reached; k < widths.size(); ++k) EXPECT_EQ(widths[k], widths[reached]) << k;
}

TEST_F(PlanoTest, RibbonWidthRulesByTime) {
    auto scene = makeReadyScene();
    struct Case {
        const char* what;
        std::vector<float> frames;
        float width;
    };
    const Case cases[] = {
        {"first frame before 4.794", {3.0f}, 100.0f},
        {"second frame 0.01 s later is no step", {10.0f, 10.01f}, 100.0f},
        {"inside (49.765, 106)", {50.0f}, 0.0f},
        {"just inside 49.765", {49.77f}, 0.0f},
        {"late in the window", {105.9f}, 0.0f},
        {"106 and after", {106.0f}, 100.0f},
        {"before the end", {192.2f}, 100.0f},
        {"after the end", {200.0f}, static_cast<float>(192.235 / 1000.0)},
    };
    for (const Case& c : cases) {
        resetFrameState();
        for (float t : c.frames) frame(*scene, t);
        EXPECT_NEAR(state().ribbonWidth, c.width, 1e-5f) << c.what;
    }
}

}  // namespace
}  // namespace planotest
