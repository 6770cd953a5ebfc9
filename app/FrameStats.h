// What the live run says of its own frame rate: with --verbose, once a
// second, the frames drawn and the frame time's median and maximum; once,
// after the first seconds, whether it draws far below the display's rate
// (and that --low-res helps).
#pragma once

#include <array>
#include <string>
#include <vector>

namespace app {

constexpr double kFrameReportInterval = 1.0;  // seconds between rate lines
constexpr double kSlowStartWindow = 3.0;      // the first seconds looked at for a slow start
constexpr double kSlowFactor = 2.0;           // median frame time above this many refresh intervals
constexpr double kAssumedRefreshHz = 60.0;    // when the display does not say

// The median and the largest of a set of frame times (seconds); 0 for none.
// Reorders `times`.
double medianOf(std::vector<double>& times);
double largestOf(const std::vector<double>& times);

class FrameStats {
public:
    // `refreshHz` <= 0: the display does not say (60 Hz is assumed);
    // `rateLines`: the once-a-second lines (--verbose); `slowHint`: look
    // for a slow start (not when the picture is already drawn small).
    FrameStats(double refreshHz, bool rateLines, bool slowHint);
    // One frame presented at `now` (seconds, any origin). The lines to
    // print, without "morun: " and line ends (none on most frames).
    std::vector<std::string> afterFrame(double now);

private:
    double refreshInterval_;
    bool rateLines_;
    bool slowHint_;
    double first_ = -1.0;
    double last_ = -1.0;
    double windowStart_ = -1.0;
    std::vector<double> window_;  // frame times since the last rate line
    std::vector<double> start_;   // frame times of the first seconds
    bool slowChecked_ = false;
};

// When a live frame reaches the screen, forecast from the frames before it:
// a frame is seen when its drawing and its swap are done, so its t is the
// heard position at its start plus lead(), the median of the last
// kForecastFrames frames' start-to-swap-end times (a single slow frame does
// not move it), at most kForecastRefreshes refresh intervals (a run of slow
// frames shows late whatever it is drawn for; past that, chasing them would
// only jolt the motion). With vsync the swap returns at the refresh that
// shows the frame, so the same figure is the next refresh. Xvfb and other
// displays without a refresh show each swap at once.
class DisplayForecast {
public:
    static constexpr int kForecastFrames = 8;
    static constexpr double kForecastRefreshes = 2.0;

    // `refreshHz` <= 0: the display does not say (60 Hz is assumed).
    explicit DisplayForecast(double refreshHz);
    // Seconds from a frame's start to its display; 0 before any frame.
    double lead() const { return lead_; }
    // One frame: the seconds from its start (its t read) to its swap's end.
    void add(double seconds);

private:
    double limit_;
    std::array<double, kForecastFrames> recent_{};
    int count_ = 0;  // frames added, up to kForecastFrames
    int next_ = 0;   // the slot the next frame takes
    double lead_ = 0.0;
};

}  // namespace app
