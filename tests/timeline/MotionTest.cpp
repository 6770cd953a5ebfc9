// Motion on the 60 Hz grid, on the bundled production: the picture at a grid
// time is the 60 fps run's at any frame rate, frames take exactly the grid
// steps their t has passed, and a timeline advanced without drawing shows
// what one that drew every frame shows.
#include "render/RunState.h"
#include "platform/Gl.h"
#include "scenes/ScenePlano.h"
#include "support/GridProduction.h"
#include "timeline/Demo.h"
#include "timeline/Motion.h"
#include "timeline/Production.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

using timeline::gridTime;

constexpr int kWidth = timeline::Demo::kDefaultWidth;
constexpr int kHeight = timeline::Demo::kDefaultHeight;

using Difference = testsupport::PictureDifference;
using testsupport::pictureDifference;

// What a step moves, read back after a frame: the random sequence and the
// main scene's stepped values.
struct Motion {
    std::uint32_t random = 0;
    unsigned cameraIndex = 0;
    float rollAngle = 0.0f, zoom = 0.0f, flashLevel = 0.0f;
    bool operator==(const Motion& o) const {
        return random == o.random && cameraIndex == o.cameraIndex && rollAngle == o.rollAngle && zoom == o.zoom &&
               flashLevel == o.flashLevel;
    }
};

void PrintTo(const Motion& m, std::ostream* os) {
    *os << "random " << m.random << ", camera " << m.cameraIndex << ", roll " << m.rollAngle << ", zoom " << m.zoom
        << ", flash " << m.flashLevel;
}

class MotionTest : public testsupport::GridProductionTest {
protected:
    void SetUp() override {
        GridProductionTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(demo().motion(), timeline::MotionMode::Grid);
    }
    // A fresh timeline, as a seek builds it.
    void fresh() { production_.rebuild(); }
    timeline::Demo& demo() { return production_.demo(); }
    std::vector<std::uint8_t> frame(float t) {
        demo().render(t);
        return testsupport::readPixels(0, 0, kWidth, kHeight);
    }
    // Frames k = from .. to at t = 0.2 + k / fps; the last one read back.
    std::vector<std::uint8_t> play(int fps, std::int64_t from, std::int64_t to) {
        for (std::int64_t k = from; k < to; ++k) demo().render(frameAt(k, fps));
        return frame(frameAt(to, fps));
    }
    static float frameAt(std::int64_t k, int fps) { return static_cast<float>(0.2 + static_cast<double>(k) / fps); }

    Motion motion() {
        Motion m;
        m.random = demo().runState().random().state();
        for (int i = 0; i < demo().getSceneCount(); ++i) {
            if (const auto* plano = dynamic_cast<const scenes::ScenePlano*>(demo().getScene(i))) {
                const scenes::ScenePlano::FrameState& s = plano->frameState();
                m.cameraIndex = s.cameraIndex;
                m.rollAngle = s.rollAngle;
                m.zoom = s.zoom;
                m.flashLevel = s.flashLevel;
            }
        }
        return m;
    }

};

// Each rate plays the half second before a whole second of t (a frame time
// of every rate below) from the same advanced timeline; the 60 fps frames of
// that stretch are the reference. Where a trail shows earlier frames again
// its copies were drawn at other times, so there the frames agree within a
// mean of 1/255 (at 24 fps, where a frame stands for two or three steps and
// only one missing grid frame is drawn for the trail, 1.5/255), and are the
// same picture as a capture draws them; everywhere else they are the same
// picture.
TEST_F(MotionTest, EveryFrameRateShowsTheSixtyFpsPictureAtGridTimes) {
    struct Moment {
        int second;  // t = second + 0.2
        bool trail;  // the motion blur's trail is on screen
        const char* what;
    };
    const Moment moments[] = {
        {36, false, "circling particles, ring groups, copies"},
        {80, true, "trail over the z roll, ribbon gone"},
        {107, false, "cube grid, zoom"},
        {165, true, "trail over the copies and ring groups"},
    };
    const int rates[] = {24, 30, 50, 60, 90, 120, 144, 240};
    constexpr double kTrailMeanLimit = 1.0;  // levels of 255
    constexpr double kSlowTrailMeanLimit = 1.5;  // below 30 fps
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.what);
        const float t = frameAt(static_cast<std::int64_t>(m.second) * 60, 60);
        fresh();
        demo().advanceTo(t - 0.5f);
        const std::vector<std::uint8_t> reference = play(60, m.second * 60 - 30, m.second * 60);
        const Motion referenceMotion = motion();
        for (int fps : rates) {
            SCOPED_TRACE(fps);
            fresh();
            demo().advanceTo(t - 0.5f);
            const std::int64_t last = static_cast<std::int64_t>(m.second) * fps;
            ASSERT_EQ(frameAt(last, fps), t);
            const std::vector<std::uint8_t> picture = play(fps, last - fps / 2, last);
            EXPECT_EQ(motion(), referenceMotion);
            const Difference d = pictureDifference(picture, reference);
            std::printf("t = %.1f s at %3d fps: mean %.4f, worst %d of 255\n", static_cast<double>(t), fps, d.mean,
                        d.worst);
            if (!m.trail) {
                EXPECT_EQ(d.worst, 0);
                continue;
            }
            EXPECT_LE(d.mean, fps < 30 ? kSlowTrailMeanLimit : kTrailMeanLimit);
            // As a capture draws it: every grid frame a trail copies is
            // drawn, so the trail is the 60 fps one too.
            production_.setCopyCatchUp(timeline::CopyCatchUp::Every);
            fresh();
            production_.setCopyCatchUp(timeline::CopyCatchUp::OneBeforeLast);
            demo().advanceTo(t - 0.5f);
            const Difference captured = pictureDifference(play(fps, last - fps / 2, last), reference);
            EXPECT_EQ(captured.worst, 0) << "as captured: mean " << captured.mean;
        }
    }
}

// A frame takes the grid steps its t has passed and no others: frames that
// come faster than the grid take none between two grid times; a late frame
// takes all it missed, each at its own grid time, and shows what a 60 fps run
// shows at its t. Checked where the marker scene draws random numbers on
// every step beside the main scene's camera, roll and flash.
TEST_F(MotionTest, FramesTakeExactlyTheGridStepsTheirTimePassed) {
    constexpr std::int64_t kFrom = 95 * 60;        // t = 95.2 s
    constexpr std::int64_t kLateBy = 25;           // grid steps the late frame missed
    const float lateT = gridTime(kFrom + kLateBy) + 0.01f;  // between two grid times

    // The 60 fps run: every grid frame up to the late frame's t, then that t.
    demo().advanceTo(gridTime(kFrom - 30));
    std::vector<Motion> reference;
    for (std::int64_t k = kFrom - 30; k <= kFrom + kLateBy; ++k) {
        demo().render(gridTime(k));
        reference.push_back(motion());
    }
    const auto at = [&](std::int64_t k) { return reference[static_cast<std::size_t>(k - (kFrom - 30))]; };
    const std::vector<std::uint8_t> lateReference = frame(lateT);
    ASSERT_EQ(demo().gridStepsTaken(), kFrom + kLateBy + 1);

    fresh();
    demo().advanceTo(gridTime(kFrom - 30));
    for (std::int64_t k = kFrom - 30; k <= kFrom; ++k) demo().render(gridTime(k));
    ASSERT_EQ(at(kFrom), motion());
    // Three frames between t_k and t_k+1 (a 240 fps display).
    for (int i = 1; i <= 3; ++i) {
        demo().render(gridTime(kFrom) + static_cast<float>(i) / 240.0f);
        EXPECT_EQ(demo().gridStepsTaken(), kFrom + 1) << i;
        EXPECT_EQ(motion(), at(kFrom)) << i;
    }
    // The frame at the next grid time takes one.
    demo().render(gridTime(kFrom + 1));
    EXPECT_EQ(demo().gridStepsTaken(), kFrom + 2);
    EXPECT_EQ(motion(), at(kFrom + 1));
    // A late frame: the steps of kFrom + 2 .. kFrom + kLateBy, in one frame.
    const std::vector<std::uint8_t> late = frame(lateT);
    EXPECT_EQ(demo().gridStepsTaken(), kFrom + kLateBy + 1);
    EXPECT_EQ(motion(), at(kFrom + kLateBy));
    EXPECT_TRUE(late == lateReference) << "the late frame shows another picture";
}

// Per frame, as specified: each drawn frame is one step, whatever its t, so
// the same t after another number of frames shows other motion.
TEST_F(MotionTest, PerFrameEveryDrawnFrameIsAStep) {
    production_.setMotion(timeline::MotionMode::Frames);
    fresh();
    ASSERT_EQ(demo().motion(), timeline::MotionMode::Frames);
    const float t = gridTime(95 * 60);
    for (std::int64_t k = 95 * 144 - 20; k < 95 * 144; ++k) demo().render(frameAt(k, 144));
    const Motion at144 = motion();
    demo().render(t);
    EXPECT_EQ(demo().gridStepsTaken(), 0);
    EXPECT_NE(motion(), at144) << "a frame without a grid step still stepped";
    demo().advanceTo(t + 10.0f);  // nothing to advance per frame
    EXPECT_EQ(demo().gridStepsTaken(), 0);
}

// A timeline advanced to t without drawing shows at t, and in the frames
// after it, the picture of a timeline that drew every frame before it: inside
// a trail whose first copy the test scene made before it (within a mean of
// 0.5/255: the trail's 8-bit copies carry a rounding of the frames before
// the drawn half second on), and the same picture long after the test scene
// left its drawing state (flat shading) to the later scenes. The drawing run
// starts in the test scene's last second, so both runs meet that scene and
// its copy.
TEST_F(MotionTest, AdvancingWithoutDrawingLandsOnTheDrawingRunsPicture) {
    constexpr std::int64_t kFrom = 77 * 60;
    const std::int64_t compared[] = {81 * 60 + 7, 107 * 60 + 10};
    const bool trail[] = {true, false};
    constexpr double kTrailMeanLimit = 0.5;
    constexpr int kFramesEach = 3;
    struct Seen {
        std::vector<std::vector<std::uint8_t>> frames;
        Motion motion;
    };
    std::vector<Seen> drawing;
    fresh();
    demo().advanceTo(gridTime(kFrom));
    std::int64_t k = kFrom;
    for (std::int64_t at : compared) {
        for (; k < at; ++k) demo().render(gridTime(k));
        Seen seen;
        for (; k < at + kFramesEach; ++k) seen.frames.push_back(frame(gridTime(k)));
        seen.motion = motion();
        drawing.push_back(seen);
    }
    for (std::size_t i = 0; i < std::size(compared); ++i) {
        SCOPED_TRACE(compared[i]);
        fresh();
        demo().advanceTo(gridTime(compared[i]));
        EXPECT_EQ(demo().gridStepsTaken(), compared[i]);
        for (int j = 0; j < kFramesEach; ++j) {
            const Difference d = pictureDifference(frame(gridTime(compared[i] + j)), drawing[i].frames[j]);
            if (trail[i]) {
                EXPECT_LE(d.mean, kTrailMeanLimit) << "frame " << compared[i] + j;
            } else {
                EXPECT_EQ(d.worst, 0) << "frame " << compared[i] + j << ": mean " << d.mean;
            }
        }
        EXPECT_EQ(motion(), drawing[i].motion);
    }
}

}  // namespace
