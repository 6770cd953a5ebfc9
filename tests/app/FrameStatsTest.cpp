// The live run's frame-rate lines, on the caller's clock.
#include "app/FrameStats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Frames `step` seconds apart from t = 100 for `seconds`; the lines said.
std::vector<std::string> run(app::FrameStats& stats, double step, double seconds) {
    std::vector<std::string> said;
    for (double t = 100.0; t <= 100.0 + seconds + 1e-9; t += step) {
        for (const std::string& line : stats.afterFrame(t)) said.push_back(line);
    }
    return said;
}

int count(const std::vector<std::string>& lines, const std::string& part) {
    int n = 0;
    for (const std::string& line : lines) n += line.find(part) != std::string::npos;
    return n;
}

}  // namespace

// Once a second: the frames drawn, the median and the largest frame time.
TEST(FrameStats, SaysTheRateOnceASecond) {
    app::FrameStats stats(60.0, true, true);
    const std::vector<std::string> lines = run(stats, 0.02, 3.5);
    ASSERT_EQ(count(lines, "frames/s"), 3);
    EXPECT_EQ(lines.front(), "50.0 frames/s, frame time p50 20.0 ms, max 20.0 ms");
    EXPECT_EQ(count(lines, "--low-res"), 0);  // 50 of 60 frames a second is not slow

    app::FrameStats quiet(60.0, false, true);
    EXPECT_TRUE(run(quiet, 0.02, 3.5).empty());
}

// Far below the display's rate over the first seconds: one line naming
// --low-res, once; not when the picture is already small, nor for a
// display whose slower rate the frames keep up with.
TEST(FrameStats, ASlowStartNamesLowResOnce) {
    struct Case {
        double refreshHz, step;
        bool hint;
        int lines;
    };
    for (const Case& c : {Case{60.0, 0.1, true, 1}, Case{60.0, 0.1, false, 0}, Case{60.0, 1.0 / 40, true, 0},
                          Case{20.0, 0.15, true, 1}, Case{10.0, 0.1, true, 0}, Case{0.0, 0.1, true, 1}}) {
        SCOPED_TRACE(std::to_string(c.refreshHz) + " Hz, " + std::to_string(c.step) + " s a frame");
        app::FrameStats stats(c.refreshHz, false, c.hint);
        EXPECT_EQ(count(run(stats, c.step, 20.0), "--low-res"), c.lines);
    }
    std::vector<double> times = {0.3, 0.1, 0.2};
    EXPECT_DOUBLE_EQ(app::medianOf(times), 0.2);
    EXPECT_DOUBLE_EQ(app::largestOf(times), 0.3);
    std::vector<double> none;
    EXPECT_EQ(app::medianOf(none), 0.0);
}

// The forecast is the last frame's drawing and swap plus half the last time
// from one swap's end to the next (the middle of its time on screen): a
// change of the scene's weight is followed by the very next frame, while one
// slow frame moves it by at most the median of the last three, and a stall
// counts as a tenth of a second.
TEST(DisplayForecast, TheMiddleOfTheNextFramesTimeOnScreen) {
    struct Frame {
        double shown;  // seconds from its start to its swap's end
        double gap;    // seconds from there to the next frame's start
    };
    auto steady = [](int n, Frame frame) { return std::vector<Frame>(static_cast<std::size_t>(n), frame); };
    auto join = [](std::vector<Frame> a, const std::vector<Frame>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* what;
        std::vector<Frame> frames;  // oldest first
        double lead;
    };
    const Case cases[] = {
        {"no frame yet", {}, 0.0},
        {"one frame: its drawing stands for its stay", {{0.012, 0.0}}, 0.018},
        {"steady", steady(5, {0.010, 0.001}), 0.010 + 0.011 / 2},
        {"a heavier frame, below twice the median: the next follows it",
         join(steady(4, {0.010, 0.001}), {{0.016, 0.001}}), 0.016 + 0.017 / 2},
        {"a lighter frame: the next follows it", join(steady(5, {0.030, 0.001}), {{0.010, 0.001}}),
         0.010 + 0.011 / 2},
        {"one slow frame, the last: at most twice the median", join(steady(4, {0.010, 0.001}), {{0.175, 0.001}}),
         0.020 + 0.022 / 2},
        {"a run of slow frames is a slower scene", join(steady(4, {0.010, 0.001}), steady(2, {0.030, 0.001})),
         0.030 + 0.031 / 2},
        {"vsync: the swap returns at the refresh", steady(6, {1.0 / 60, 0.0}), 1.5 / 60},
        {"a heavy scene beyond two refreshes", steady(8, {0.040, 0.001}), 0.040 + 0.041 / 2},
        {"a stall counts as the limit", steady(8, {0.5, 0.0}), 0.1 + 0.1 / 2},
        {"only the last three count", join(steady(8, {0.030, 0.0}), steady(3, {0.004, 0.0})), 0.004 + 0.004 / 2},
        {"a clock step back counts as nothing", {{-0.5, 0.0}}, 0.0},
    };
    for (const Case& c : cases) {
        app::DisplayForecast forecast;
        double start = 100.0;
        for (const Frame& frame : c.frames) {
            forecast.add(start, start + frame.shown);
            start += frame.shown + frame.gap;
        }
        EXPECT_NEAR(forecast.lead(), c.lead, 1e-9) << c.what;
    }
}
