/*
 * Finds frame counts by stepping k up from 0 and testing each frame's own computed time, so a
 * count agrees exactly with the times drawn.
 */
#include "capture/FrameTimes.h"

#include "timeline/ProductionFiles.h"

namespace app {

double frameTime(std::int64_t k, FrameRate rate) { return timeline::kPictureClockLead + rate.seconds(k); }

bool frameInsideTrack(std::int64_t k, FrameRate rate, double trackSeconds) {
    // Multiplying out avoids a division; at 60 fps a 2 second track ends with frame 119, since 120
    // < 120 fails.
    return static_cast<double>(k * rate.den) < trackSeconds * static_cast<double>(rate.num);
}

std::int64_t framesInTrack(FrameRate fps, double trackSeconds, double endT) {
    std::int64_t frames = 0;
    while (frameInsideTrack(frames, fps, trackSeconds) && frameTime(frames, fps) < endT) ++frames;
    return frames;
}

std::int64_t firstFrameFrom(FrameRate fps, double startT, std::int64_t frames) {
    std::int64_t k = 0;
    while (k < frames && frameTime(k, fps) < startT) ++k;
    return k;
}

}  // namespace app
