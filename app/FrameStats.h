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
// a frame is seen when its drawing and its swap are done and stays until the
// next one replaces it, so it is drawn for the middle of that stretch: its t
// is the heard position at its start plus lead(), the median of the last
// kForecastFrames frames' start-to-swap-end times plus half the median time
// from one frame's start to the next. Drawn for the moment it appears, a
// flash would show on average half a frame after its sound (on a heavy scene
// drawing 25 frames a second, 20 ms); drawn for the middle, it shows within
// half a frame either side. Over the last three frames the forecast follows a
// heavy scene's changing frame times closely, and the medians still leave
// out a single slow frame; each is at most kForecastLimit (a stall or a
// paused window counts as that much: slower than that the pictures are a
// slide show, late by what a frame takes beyond it). With vsync the swap
// returns at the refresh that shows the frame and frames follow each other
// at the refresh interval, so the same figures become the next refresh and
// half an interval. Xvfb and other displays without a refresh show each swap
// at once.
class DisplayForecast {
public:
    static constexpr int kForecastFrames = 3;
    static constexpr double kForecastLimit = 0.1;  // seconds

    // Seconds from a frame's start to the middle of its time on screen; 0
    // before any frame.
    double lead() const { return lead_; }
    // One frame: its start (its t read) and its swap's end, in seconds on
    // one clock.
    void add(double start, double swapEnd);

private:
    using Window = std::array<double, kForecastFrames>;
    struct Recent {
        Window values{};
        int count = 0;  // values added, up to kForecastFrames
        int next = 0;   // the slot the next value takes
        void add(double seconds);
        double median() const;  // 0 for none
    };
    Recent shown_;    // start to swap end
    Recent periods_;  // start to the next frame's start
    double lastStart_ = 0.0;
    bool haveStart_ = false;
    double lead_ = 0.0;
};

}  // namespace app
