#include "audio/ClockFollower.h"

#include <algorithm>

namespace audio {

void ClockFollower::reset(double startSeconds) {
    start_ = std::clamp(startSeconds, 0.0, trackSeconds());
    last_ = start_;
    lastNow_ = 0.0;
    haveLast_ = false;
}

double ClockFollower::trackSeconds() const {
    return params_.rate > 0 ? static_cast<double>(params_.trackFrames) / params_.rate : 0.0;
}

bool ClockFollower::heardToEnd(const ClockAnchor& anchor) const {
    return anchor.framesHandedOut - params_.latencyFrames >= params_.trackFrames;
}

double ClockFollower::rawPosition(const ClockAnchor& anchor, double now) const {
    if (params_.rate <= 0) return 0.0;
    const double rate = params_.rate;
    const double period = static_cast<double>(anchor.periodFrames) / rate;
    const double since = std::clamp(now - anchor.time, 0.0, std::max(period, 0.0));
    return static_cast<double>(anchor.framesHandedOut - params_.latencyFrames) / rate + since;
}

double ClockFollower::update(const ClockAnchor* anchor, double now) {
    if (anchor == nullptr || params_.rate <= 0) {
        // Nothing handed out yet: the track has not started to sound.
        if (!haveLast_) lastNow_ = now;
        haveLast_ = true;
        return last_;
    }
    const double length = trackSeconds();
    double next;
    if (heardToEnd(*anchor)) {
        next = length;  // exact at the end
    } else {
        // Never ahead of what was handed out, never beyond the track.
        const double ceiling = std::min(
            static_cast<double>(anchor->framesHandedOut) / params_.rate, length);
        const double raw = std::max(std::min(rawPosition(*anchor, now), ceiling), start_);
        if (!haveLast_ || raw >= last_) {
            next = raw;
        } else {
            // Ahead of the device: keep moving, slower, until it catches up.
            const double dt = std::max(now - lastNow_, 0.0);
            next = std::min(last_ + dt * kCatchUpRate, ceiling);
        }
        next = std::max(next, last_);
    }
    last_ = next;
    lastNow_ = now;
    haveLast_ = true;
    return next;
}

}  // namespace audio
