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
// is the heard position at its start plus lead(), the forecast time from its
// start to its swap's end plus half the forecast time from one swap's end to
// the next. Drawn for the moment it appears, a flash would show on average
// half a frame after its sound (on a heavy scene drawing 25 frames a second,
// 20 ms); drawn for the middle, it shows within half a frame either side.
// Each forecast is the last frame's own figure: a frame's drawing time
// follows what it draws, which changes little from one frame to the next
// and steps where the content does (a full-screen flash coming on, a
// particle stream starting), so the last frame foretells the next better
// than a median, which would follow such a step two frames late. It is at
// most kSpikeFactor times the median of the last kForecastFrames, so that a
// single slow frame (another process taking a core for a while, a stall)
// moves the forecast by at most that median, and a paused window or a
// stall counts as at most kForecastLimit (slower than that the pictures are
// a slide show, late by what a frame takes beyond it). With vsync the swap
// returns at the refresh that shows the frame and swaps follow each other at
// the refresh interval, so the same figures become the next refresh and half
// an interval. Xvfb and other displays without a refresh show each swap at
// once.
class DisplayForecast {
public:
    static constexpr int kForecastFrames = 3;
    static constexpr double kSpikeFactor = 2.0;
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
        double median() const;    // 0 for none
        double forecast() const;  // the last value, at most kSpikeFactor medians; 0 for none
    };
    Recent shown_;     // start to swap end
    Recent onScreen_;  // one swap's end to the next
    double lastSwapEnd_ = 0.0;
    bool haveSwap_ = false;
    double lead_ = 0.0;
};

}  // namespace app
