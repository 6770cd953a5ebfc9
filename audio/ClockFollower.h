// The arithmetic of the music clock, apart from any audio device so that it
// can be driven by a fake back end in tests.
//
// The audio callback publishes, after each buffer it fills, one ClockAnchor:
// the frames handed to the device so far, the size of that buffer and the
// steady-clock time of the callback. The main thread turns the latest anchor
// into a playing position:
//
//   raw = (framesHandedOut - latencyFrames) / rate
//         + min(now - anchorTime, periodFrames / rate)
//
// i.e. what the device has played by the time of the callback, advanced by
// the time since then but never by more than the buffer just handed out.
// ClockFollower then makes it fit for pictures: never decreasing (when raw
// falls behind the last answer the answer keeps moving at kCatchUpRate of
// real time until raw has caught up, instead of snapping back), never ahead
// of the frames handed out, within [0, track length], and exactly the track
// length once the whole track has been heard.
//
// All times are in seconds on one steady clock; frames at the device rate.
#pragma once

#include "audio/AnchorSlot.h"

#include <cstdint>

namespace audio {

struct ClockParams {
    int rate = 44100;               // device frames per second
    std::int64_t latencyFrames = 0; // frames handed out but not yet heard at a callback
    std::int64_t trackFrames = 0;   // length of the track at the device rate
};

// The main-thread side: keeps the last answer so that positions never run
// backwards.
class ClockFollower {
public:
    // Speed (seconds of position per second of steady clock) at which the
    // answer keeps moving while it is ahead of the raw position.
    static constexpr double kCatchUpRate = 0.5;

    explicit ClockFollower(ClockParams params = {}) : params_(params) {}

    // Back to `startSeconds` (a new playback from there): the position stays
    // there, never below it, until the sound from there is heard.
    void reset(double startSeconds = 0.0);
    void setParams(ClockParams params) { params_ = params; }
    const ClockParams& params() const { return params_; }

    // The position at `now` given the latest anchor (null: no buffer handed
    // out yet for this playback).
    double update(const ClockAnchor* anchor, double now);
    double lastPosition() const { return last_; }

    // Track length in seconds at the device rate.
    double trackSeconds() const;
    // True once the anchor shows that every frame of the track has played.
    bool heardToEnd(const ClockAnchor& anchor) const;
    // The unsmoothed position of the formula above (not capped to the track).
    double rawPosition(const ClockAnchor& anchor, double now) const;

private:
    ClockParams params_;
    double start_ = 0.0;
    double last_ = 0.0;
    double lastNow_ = 0.0;
    bool haveLast_ = false;
};

}  // namespace audio
