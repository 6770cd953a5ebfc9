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

// The forecast is the median of the last eight frames, so one slow frame
// does not move it, capped at two refresh intervals.
TEST(DisplayForecast, TheMedianOfTheLastFramesAtMostTwoRefreshes) {
    struct Case {
        const char* what;
        std::vector<double> frames;  // seconds, oldest first
        double refreshHz;
        double lead;
    };
    const Case cases[] = {
        {"no frame yet", {}, 60.0, 0.0},
        {"one frame", {0.012}, 60.0, 0.012},
        {"steady", {0.010, 0.010, 0.010, 0.010, 0.010}, 60.0, 0.010},
        {"one slow frame", {0.010, 0.010, 0.010, 0.175, 0.010, 0.010, 0.010, 0.010}, 60.0, 0.010},
        {"slow frames, capped", {0.1, 0.1, 0.1, 0.1}, 60.0, 2.0 / 60.0},
        {"a faster display caps lower", {0.03, 0.03, 0.03}, 144.0, 2.0 / 144.0},
        {"no refresh rate: 60 Hz", {0.05, 0.05}, 0.0, 2.0 / 60.0},
        {"only the last eight count", {0.03, 0.03, 0.03, 0.03, 0.03, 0.03, 0.03, 0.03,
                                        0.004, 0.004, 0.004, 0.004, 0.004, 0.004, 0.004, 0.004}, 60.0, 0.004},
        {"a clock step back counts as nothing", {-0.5}, 60.0, 0.0},
    };
    for (const Case& c : cases) {
        app::DisplayForecast forecast(c.refreshHz);
        for (double seconds : c.frames) forecast.add(seconds);
        EXPECT_DOUBLE_EQ(forecast.lead(), c.lead) << c.what;
    }
}
