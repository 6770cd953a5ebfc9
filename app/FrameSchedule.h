// Which frame is drawn at which time in the runs that draw by frame number
// (the capture modes, the benchmark, the web page's frame mode): frame k at
// t = lead + k / fps, from integers, so no error accumulates however long the
// run. A track of L seconds holds the frames with k / fps below L.
#pragma once

#include "app/PlaybackClock.h"

#include <cstdint>
#include <limits>

namespace app {

// t of frame k at `fps`: the picture clock's lead + k / fps.
double frameTime(std::int64_t k, int fps);
// Whether frame k is still inside a track of `trackSeconds` (k / fps below the length).
bool frameInsideTrack(std::int64_t k, int fps, double trackSeconds);
// How many frames at `fps` lie inside a track of `trackSeconds` and before
// t = endT.
std::int64_t framesInTrack(int fps, double trackSeconds, double endT = std::numeric_limits<double>::infinity());
// The first frame with t >= startT (at most `frames`).
std::int64_t firstFrameFrom(int fps, double startT, std::int64_t frames);

// The exact frame clock: frame k at k / fps seconds of the track. It ends
// past frame `frames` - 1; advance() goes to the next frame.
class FrameClock : public PlaybackClock {
public:
    FrameClock(int fps, std::int64_t frames, std::int64_t first = 0) : fps_(fps), frames_(frames), k_(first) {}
    void start() override { started_ = true; }
    bool started() const override { return started_; }
    double seconds() override { return static_cast<double>(k_) / fps_; }
    bool ended() override { return k_ >= frames_; }
    void restart() override { k_ = 0; }
    void advance() { ++k_; }
    std::int64_t frame() const { return k_; }

private:
    int fps_;
    std::int64_t frames_;
    std::int64_t k_;
    bool started_ = false;
};

}  // namespace app
