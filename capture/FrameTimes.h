// Which frame is drawn at which time in the runs that draw by frame number
// (the capture modes, the benchmark, the web page's frame mode): frame k at
// t = lead + k * den / num for a rate of num / den frames a second, from
// integers, so no error accumulates however long the run. A track of L
// seconds holds the frames with k * den / num below L.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace app {

// A frame rate of num / den frames a second (60, or 60000/1001 for 59.94).
// A whole number converts to it, so a rate of 60 gives exactly the times of
// k / 60.
struct FrameRate {
    std::int64_t num = 60;
    std::int64_t den = 1;
    constexpr FrameRate() = default;
    constexpr FrameRate(int fps) : num(fps), den(1) {}  // NOLINT: a whole rate is a rate
    constexpr FrameRate(std::int64_t n, std::int64_t d) : num(n), den(d) {}
    // Seconds from frame 0 to frame k: one rounding of the exact k * den / num.
    double seconds(std::int64_t k) const { return static_cast<double>(k * den) / static_cast<double>(num); }
    // The sound sample (at `sampleRate`) nearest frame k's time, exactly.
    std::int64_t sample(std::int64_t k, int sampleRate) const { return (2 * k * den * sampleRate + num) / (2 * num); }
    // "60" or "60000/1001", as ffmpeg takes and reports a rate.
    std::string text() const { return den == 1 ? std::to_string(num) : std::to_string(num) + "/" + std::to_string(den); }
    bool operator==(const FrameRate& o) const { return num == o.num && den == o.den; }
};

// t of frame k at `rate`: the picture clock's lead + k * den / num.
double frameTime(std::int64_t k, FrameRate rate);
// Whether frame k is still inside a track of `trackSeconds` (k * den / num below the length).
bool frameInsideTrack(std::int64_t k, FrameRate rate, double trackSeconds);
// How many frames at `rate` lie inside a track of `trackSeconds` and before
// t = endT.
std::int64_t framesInTrack(FrameRate rate, double trackSeconds,
                           double endT = std::numeric_limits<double>::infinity());
// The first frame with t >= startT (at most `frames`).
std::int64_t firstFrameFrom(FrameRate rate, double startT, std::int64_t frames);

}  // namespace app
