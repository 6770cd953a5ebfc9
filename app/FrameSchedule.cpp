/*
 * Converts times to frame numbers by counting up from frame 0 until a comparison fails, so no
 * rounded division picks the edge frame.
 */
#include "app/FrameSchedule.h"

#include "timeline/ProductionFiles.h"

namespace app {

double frameTime(std::int64_t k, int fps) { return timeline::kPictureClockLead + static_cast<double>(k) / fps; }

bool frameInsideTrack(std::int64_t k, int fps, double trackSeconds) {
    // A track of 2.5 s at 10 fps holds frames 0 to 24.
    return static_cast<double>(k) < trackSeconds * fps;
}

std::int64_t framesInTrack(int fps, double trackSeconds, double endT) {
    std::int64_t frames = 0;
    while (frameInsideTrack(frames, fps, trackSeconds) && frameTime(frames, fps) < endT) ++frames;
    return frames;
}

std::int64_t firstFrameFrom(int fps, double startT, std::int64_t frames) {
    std::int64_t k = 0;
    while (k < frames && frameTime(k, fps) < startT) ++k;
    return k;
}

}  // namespace app
