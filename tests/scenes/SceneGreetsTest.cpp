/*
 * Checks how SceneGreets moves and draws its marker, mostly by predicting the random numbers it
 * uses. A test sets the Demo's generator to kSeed, runs init() or render(), then replays the
 * sequence on a separate generator with drawsFrom and stateAfter. That verifies both the values
 * used and how many draws were taken, so a change in the order or number of draws breaks these
 * tests. All tests but the one for init() place the marker with setMarkerForTesting, and the last
 * two look at the pixels and the GL state instead of the draws.
 */
#include "SceneFixture.h"

#include "gfx/Random.h"
#include "platform/Gl.h"
#include "scenes/SceneGreets.h"

#include <cmath>
#include <cstdint>

namespace scenetest {
namespace {

using scenes::SceneGreets;

// The scene's generator and the replay must both start from this state, or the predicted values do
// not match.
constexpr std::uint32_t kSeed = 12345;
constexpr int kJitterDraws = 16;  // two per inner ring, eight rings, every frame

// The values the generator gives from `state` on.
std::vector<float> drawsFrom(std::uint32_t state, int n) {
    // A generator of its own, so that predicting values does not advance the Demo's sequence.
    gfx::Random random;
    random.setState(state);
    std::vector<float> values;
    for (int i = 0; i < n; ++i) values.push_back(random.next());
    return values;
}

// The state reached after n draws, which lets a test check the number of draws a frame took
// without counting calls.
std::uint32_t stateAfter(std::uint32_t state, int n) {
    gfx::Random random;
    random.setState(state);
    for (int i = 0; i < n; ++i) random.next();
    return random.state();
}

using SceneGreetsTest = SceneGlTest;

TEST_F(SceneGreetsTest, InitTakesEightyDrawsAndKeepsTheFirstGroup) {
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{640, 480}, Case{800, 600}}) {
        SCOPED_TRACE(c.width);
        // The start position scales with the screen, so each case needs a Demo of its own size: a
        // first draw of 0.5 gives x = 192 at width 640 and x = 240 at width 800.
        timeline::Demo sized(c.width, c.height);
        CueEffect effect;
        SceneGreets scene;
        scene.setContext(sized);
        scene.setEffectCapacity(1);
        scene.addEffect(&effect);
        // Set directly before init(), so that nothing done during setup can shift the sequence.
        sized.runState().random().setState(kSeed);
        scene.init();
        const std::vector<float> r = drawsFrom(kSeed, 4);
        EXPECT_FLOAT_EQ(scene.markerX(), static_cast<float>(r[0] * c.width * 0.6));
        EXPECT_FLOAT_EQ(scene.markerZ(), static_cast<float>(r[1] * c.height * 0.6));
        EXPECT_EQ(scene.markerPhase(), r[3]);  // the third draw is never read
        // All 80 draws must be taken although the marker depends on the first four alone; fewer
        // would shift every later random value of the run.
        EXPECT_EQ(sized.runState().random().state(), stateAfter(kSeed, 80));
        EXPECT_EQ(effect.inits, 1);
    }
}

TEST_F(SceneGreetsTest, MarkerStandsStillUpToTwoTenthsOfASecond) {
    struct Case {
        float t;
        bool moves;
    };
    const Case cases[] = {
        {0.0f, false},
        {0.1f, false},
        {std::nextafter(0.2f, 0.0f), false},
        // The float nearest 0.2 lies a hair above 0.2, and thresholds compare
        // the widened float: that frame already moves.
        {0.2f, true},
        {0.3f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        SceneGreets scene;
        scene.setContext(*demo);
        scene.setMarkerForTesting(10.0f, 20.0f, 0.5f);
        random().setState(kSeed);
        // Two frames at the same t: the marker moves by a fixed step per frame, not by elapsed
        // time. From x = 10 and phase 0.5 it gets to 9.6 and 0.51.
        scene.render(c.t);
        scene.render(c.t);
        // Still drawn, with fresh ring jitter, every frame.
        EXPECT_EQ(random().state(), stateAfter(kSeed, 2 * kJitterDraws));
        EXPECT_EQ(scene.markerZ(), 20.0f);
        if (c.moves) {
            EXPECT_FLOAT_EQ(scene.markerX(), 10.0f - 0.2f - 0.2f);
            EXPECT_FLOAT_EQ(scene.markerPhase(), 0.51f);
        } else {
            EXPECT_EQ(scene.markerX(), 10.0f);
            EXPECT_EQ(scene.markerPhase(), 0.5f);
        }
    }
}

TEST_F(SceneGreetsTest, PhaseRestartDrawsFourValuesAndWinsOverTheWrap) {
    struct Case {
        const char* what;
        float x, phase;
        int wrapDraws;  // 2 when x steps below -320 in this frame
    };
    // A step adds 0.005 to the phase and takes 0.2 from x. So 0.998 becomes 1.003, past the limit
    // of 1, and -319.9 becomes -320.1, past the left limit.
    const Case cases[] = {
        {"restart", 100.0f, 0.998f, 0},
        {"wrap and restart", -319.9f, 0.998f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneGreets scene;
        scene.setContext(*demo);
        scene.setMarkerForTesting(c.x, 50.0f, c.phase);
        random().setState(kSeed);
        scene.render(1.0f);
        // The wrap comes first and uses up its two draws, then the restart overwrites the position
        // with the next four.
        const std::vector<float> r = drawsFrom(stateAfter(kSeed, c.wrapDraws), 4);
        // The difference of two draws is centred on 0: draws of 0.75 and 0.25 give x = 160.
        EXPECT_FLOAT_EQ(scene.markerX(), 320.0f * r[0] - 320.0f * r[1]);
        EXPECT_FLOAT_EQ(scene.markerZ(), 200.0f * r[2] - 200.0f * r[3]);
        EXPECT_EQ(scene.markerPhase(), 0.0f);
        // 20 draws for a restart alone, 22 when the wrap happens in the same frame.
        EXPECT_EQ(random().state(), stateAfter(kSeed, c.wrapDraws + 4 + kJitterDraws));
    }
}

TEST_F(SceneGreetsTest, RestartsLandWithinTheStatedRanges) {
    SceneGreets scene;
    scene.setContext(*demo);
    random().setState(kSeed);
    // The state is not set again inside the loop, so each round restarts from new draws.
    for (int i = 0; i < 200; ++i) {
        scene.setMarkerForTesting(0.0f, 0.0f, 0.999f);
        scene.render(1.0f);
        // Proves that the restart took place; without it the marker would stay near 0 and pass the
        // range checks for the wrong reason.
        ASSERT_EQ(scene.markerPhase(), 0.0f);
        EXPECT_GE(scene.markerX(), -320.0f);
        EXPECT_LE(scene.markerX(), 320.0f);
        EXPECT_GE(scene.markerZ(), -200.0f);
        EXPECT_LE(scene.markerZ(), 200.0f);
    }
}

TEST_F(SceneGreetsTest, WrapBelowLeftLimitTakesTwoDraws) {
    SceneGreets scene;
    scene.setContext(*demo);
    scene.setMarkerForTesting(-319.9f, 50.0f, 0.5f);
    random().setState(kSeed);
    scene.render(1.0f);
    const std::vector<float> r = drawsFrom(kSeed, 2);
    // The wrap puts x exactly on the right limit and draws a new z, while the phase simply goes
    // on.
    EXPECT_EQ(scene.markerX(), 320.0f);
    EXPECT_FLOAT_EQ(scene.markerZ(), 200.0f * r[0] - 200.0f * r[1]);
    EXPECT_FLOAT_EQ(scene.markerPhase(), 0.505f);
    EXPECT_EQ(random().state(), stateAfter(kSeed, 2 + kJitterDraws));
}

TEST_F(SceneGreetsTest, PhaseOfExactlyOneDoesNotRestart) {
    // A phase one step below 1 that lands exactly on 1.
    const float below = 1.0f - SceneGreets::kPhaseStep;
    // Guards the second case: if the step were changed so that rounding missed 1, that case would
    // no longer test the limit itself.
    ASSERT_EQ(below + SceneGreets::kPhaseStep, 1.0f);
    struct Case {
        float t, phase, x;
    };
    const Case cases[] = {
        {0.1f, 1.0f, 10.0f},   // standing still at exactly 1
        {1.0f, below, 9.8f},   // stepping onto exactly 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        SceneGreets scene;
        scene.setContext(*demo);
        scene.setMarkerForTesting(10.0f, 20.0f, c.phase);
        random().setState(kSeed);
        scene.render(c.t);
        EXPECT_EQ(scene.markerPhase(), 1.0f);
        EXPECT_FLOAT_EQ(scene.markerX(), c.x);
        EXPECT_EQ(scene.markerZ(), 20.0f);
        // Only the ring jitter was drawn; a restart would have taken four more.
        EXPECT_EQ(random().state(), stateAfter(kSeed, kJitterDraws));
    }
}

TEST_F(SceneGreetsTest, MarkerGrowsWithItsPhaseAndIgnoresItsAlpha) {
    // Blending is off in the 3D part, so the discs show in their full colours
    // even at an alpha near 0; at phase 0 the marker has no size.
    auto countColour = [](const std::vector<std::uint8_t>& px, int r, int g, int b) {
        int n = 0;
        for (std::size_t i = 0; i < px.size(); i += 4) n += (px[i] == r && px[i + 1] == g && px[i + 2] == b) ? 1 : 0;
        return n;
    };
    struct Case {
        float phase;
        bool visible;
    };
    int previousRed = 0;
    // The phases must stay in rising order, because each red count is compared with the one
    // before.
    for (const Case c : {Case{0.0f, false}, Case{0.5f, true}, Case{0.95f, true}}) {
        SCOPED_TRACE(c.phase);
        testsupport::resetGlState();
        SceneGreets scene;
        scene.setContext(*demo);
        scene.setMarkerForTesting(0.0f, 0.0f, c.phase);
        // At t = 0 the marker stands still, so the frame shows exactly the phase set above.
        scene.render(0.0f);
        const auto frame = readFrame();
        // Colours are compared exactly: 0.6 * 255 = 153 and 0.2 * 255 = 51.
        const int red = countColour(frame, 153, 0, 0);      // inner disc (0.6, 0, 0)
        const int grey = countColour(frame, 51, 51, 51);    // outer disc (0.2, 0.2, 0.2)
        if (c.visible) {
            EXPECT_GT(red, previousRed);
            EXPECT_GT(grey, 0);
        } else {
            EXPECT_EQ(red, 0);
            EXPECT_EQ(grey, 0);
        }
        previousRed = red;
    }
}

TEST_F(SceneGreetsTest, LeavesTheProjectionCurrentWithBlendingOff) {
    SceneGreets scene;
    scene.setContext(*demo);
    scene.setMarkerForTesting(0.0f, 0.0f, 0.5f);
    // Switched on beforehand, so that finding it off afterwards is the work of render().
    glEnable(GL_BLEND);
    const auto projection = testsupport::getMatrix(GL_PROJECTION_MATRIX);
    const auto modelview = testsupport::getMatrix(GL_MODELVIEW_MATRIX);
    scene.render(1.0f);
    // Code that runs after this scene must select its own matrix mode before touching the
    // modelview matrix.
    EXPECT_EQ(testsupport::getInteger(GL_MATRIX_MODE), GL_PROJECTION);
    EXPECT_FALSE(testsupport::isEnabled(GL_BLEND));
    EXPECT_FALSE(testsupport::isEnabled(GL_LINE_STIPPLE));
    // A depth of 1 is an empty stack in GL terms, so every push was matched by a pop.
    EXPECT_EQ(testsupport::stackDepth(GL_PROJECTION_STACK_DEPTH), 1);
    EXPECT_EQ(testsupport::stackDepth(GL_MODELVIEW_STACK_DEPTH), 1);
    EXPECT_EQ(testsupport::getMatrix(GL_PROJECTION_MATRIX), projection);
    EXPECT_EQ(testsupport::getMatrix(GL_MODELVIEW_MATRIX), modelview);
    EXPECT_EQ(testsupport::drainGlErrors(), 0u);
}

}  // namespace
}  // namespace scenetest
