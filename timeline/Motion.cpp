#include "timeline/Motion.h"

#include "timeline/ProductionFiles.h"

#include <cmath>
#include <cstring>

namespace timeline {
namespace {

// Past any track: a t beyond it (or infinite) counts this many steps, so a
// count never overflows.
constexpr float kLastGridSecond = 1.0e7f;

// The first k with gridTime(k) > t (through) or >= t (before).
std::int64_t firstGridStepAfter(float t, bool inclusive) {
    if (!(static_cast<double>(t) >= kPictureClockLead)) return 0;  // also NaN
    t = std::fmin(t, kLastGridSecond);
    const double seconds = t;
    // An estimate from the double quotient, then corrected against the float
    // grid times themselves, which are what frames compare with.
    std::int64_t k = static_cast<std::int64_t>(std::floor((seconds - kPictureClockLead) * kGridRate));
    if (k < 0) k = 0;
    const auto passed = [&](std::int64_t j) { return inclusive ? gridTime(j) <= t : gridTime(j) < t; };
    while (k > 0 && !passed(k - 1)) --k;
    while (passed(k)) ++k;
    return k;
}

}  // namespace

bool parseMotionMode(const char* name, MotionMode& mode) {
    if (name == nullptr) return false;
    for (const MotionModeName& entry : kMotionModeNames) {
        if (std::strcmp(entry.name, name) == 0) {
            mode = entry.mode;
            return true;
        }
    }
    return false;
}

float gridTime(std::int64_t k) {
    return static_cast<float>(static_cast<double>(k) / kGridRate + kPictureClockLead);
}

std::int64_t gridStepsThrough(float t) { return firstGridStepAfter(t, true); }

std::int64_t gridStepsBefore(float t) { return firstGridStepAfter(t, false); }

}  // namespace timeline
