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
