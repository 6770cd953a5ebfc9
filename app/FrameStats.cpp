/*
 * Measures frame times from the clock readings passed in after each frame, and forecasts how far
 * ahead of its drawing a picture is seen. The first part returns text lines for the caller to
 * print: a periodic rate and a single check for slow drawing at the start. The second keeps short
 * histories of drawing times and swap intervals, and derives the lead from them.
 */
#include "app/FrameStats.h"

#include <algorithm>
#include <cstdio>

namespace app {
namespace {
constexpr std::size_t kExpectedFrames = 1024;  // room for a second of frames without growing
constexpr double kMs = 1000.0;
}  // namespace

// Reorders the caller's vector. With an even count the upper middle is taken: 10, 20, 30, 40 gives
// 30.
double medianOf(std::vector<double>& times) {
    if (times.empty()) return 0.0;
    const auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
    std::nth_element(times.begin(), middle, times.end());
    return *middle;
}

double largestOf(const std::vector<double>& times) {
    return times.empty() ? 0.0 : *std::max_element(times.begin(), times.end());
}

FrameStats::FrameStats(double refreshHz, bool rateLines, bool slowHint)
    : refreshInterval_(1.0 / (refreshHz > 0.0 ? refreshHz : kAssumedRefreshHz)),
      rateLines_(rateLines),
      slowHint_(slowHint) {
    window_.reserve(kExpectedFrames);
    start_.reserve(kExpectedFrames);
}

std::vector<std::string> FrameStats::afterFrame(double now) {
    std::vector<std::string> lines;
    // A negative last_ means no frame yet: the first call only sets the starting times, as one
    // reading gives no interval.
    if (last_ < 0.0) {
        first_ = last_ = windowStart_ = now;
        return lines;
    }
    const double frame = now - last_;
    last_ = now;
    if (rateLines_) window_.push_back(frame);
    if (!slowChecked_) start_.push_back(frame);
    char text[160];
    if (rateLines_ && now - windowStart_ >= kFrameReportInterval) {
        const double rate = static_cast<double>(window_.size()) / (now - windowStart_);
        const double largest = largestOf(window_);
        std::snprintf(text, sizeof text, "%.1f frames/s, frame time p50 %.1f ms, max %.1f ms", rate,
                      medianOf(window_) * kMs, largest * kMs);
        lines.emplace_back(text);
        window_.clear();
        windowStart_ = now;
    }
    if (!slowChecked_ && now - first_ >= kSlowStartWindow) {
        slowChecked_ = true;
        const double median = medianOf(start_);
        if (slowHint_ && median > kSlowFactor * refreshInterval_) {
            std::snprintf(text, sizeof text,
                          "drawing at %.1f frames/s on a %.0f Hz display: --low-res draws a 640 x 480 picture "
                          "and scales it up",
                          1.0 / median, 1.0 / refreshInterval_);
            lines.emplace_back(text);
        }
        // A fresh vector rather than clear(), which would keep the memory though nothing is added
        // after the check.
        start_ = std::vector<double>();
    }
    return lines;
}

void DisplayForecast::Recent::add(double seconds) {
    // A clock step back counts as nothing, a stall as the limit.
    values[static_cast<std::size_t>(next)] = std::clamp(seconds, 0.0, kForecastLimit);
    next = (next + 1) % kForecastFrames;
    count = std::min(count + 1, kForecastFrames);
}

double DisplayForecast::Recent::median() const {
    if (count == 0) return 0.0;
    // Sorted in a copy, because the ring's order tells which value is newest.
    Window sorted = values;
    const auto end = sorted.begin() + count;
    const auto middle = sorted.begin() + count / 2;
    std::nth_element(sorted.begin(), middle, end);
    return *middle;
}

double DisplayForecast::Recent::forecast() const {
    if (count == 0) return 0.0;
    // The newest value sits just before next; adding kForecastFrames keeps the index from going
    // negative when next is 0.
    const double last = values[static_cast<std::size_t>((next + kForecastFrames - 1) % kForecastFrames)];
    // The cap keeps a single long frame from carrying over in full.
    return std::min(last, kSpikeFactor * median());
}

void DisplayForecast::add(double start, double swapEnd) {
    shown_.add(swapEnd - start);
    if (haveSwap_) onScreen_.add(swapEnd - lastSwapEnd_);
    lastSwapEnd_ = swapEnd;
    haveSwap_ = true;
    // Until a second frame is shown, its own drawing stands for its stay.
    const double shown = shown_.forecast();
    const double stay = onScreen_.count > 0 ? onScreen_.forecast() : shown;
    // Aims at the middle of the picture's stay: 10 ms of drawing and swaps 16 ms apart give 18 ms.
    lead_ = shown + stay / 2.0;
}

}  // namespace app
