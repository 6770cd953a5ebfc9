// The frame clock of the runs that draw by frame number: the frame times
// of capture/FrameTimes.h as a PlaybackClock.
#pragma once

#include "app/PlaybackClock.h"
#include "capture/FrameTimes.h"

#include <cstdint>

namespace app {

// The exact frame clock: frame k at k * den / num seconds of the track. It
// ends past frame `frames` - 1; advance() goes to the next frame.
class FrameClock : public PlaybackClock {
public:
    FrameClock(FrameRate rate, std::int64_t frames, std::int64_t first = 0)
        : fps_(rate), frames_(frames), k_(first) {}
    void start() override { started_ = true; }
    bool started() const override { return started_; }
    double seconds() override { return fps_.seconds(k_); }
    bool ended() override { return k_ >= frames_; }
    void restart() override { k_ = 0; }
    void advance() { ++k_; }
    std::int64_t frame() const { return k_; }

private:
    FrameRate fps_;
    std::int64_t frames_;
    std::int64_t k_;
    bool started_ = false;
};

}  // namespace app
