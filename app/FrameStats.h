// What the live run says of its own frame rate: with --verbose, once a
// second, the frames drawn and the frame time's median and maximum; once,
// after the first seconds, whether it draws far below the display's rate
// (and that --low-res helps).
#pragma once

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

}  // namespace app
