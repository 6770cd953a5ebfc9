// The clock anchor that the audio callback publishes after each buffer, and
// the lock-free slot that carries it to the main thread (see ClockFollower.h
// for what the anchor means).
#pragma once

#include <atomic>
#include <cstdint>

namespace audio {

struct ClockAnchor {
    std::int64_t framesHandedOut = 0;  // since playback started, silence after the track included
    std::int64_t periodFrames = 0;     // size of the buffer handed out by this callback
    double time = 0.0;                 // steady-clock seconds at the callback
    std::uint32_t generation = 0;      // which playStream this belongs to (0: none)
};

// One anchor shared between the audio thread (the only writer) and the main
// thread (reader), as a sequence lock over atomics: the writer never waits
// or locks; a reader that overlaps a write retries.
class AnchorSlot {
public:
    void store(const ClockAnchor& anchor) noexcept;
    // False when no consistent copy could be read in a few attempts (a
    // writer overlapping every attempt); `out` is then unchanged.
    bool load(ClockAnchor& out) const noexcept;

private:
    std::atomic<std::uint32_t> sequence_{0};
    std::atomic<std::int64_t> frames_{0};
    std::atomic<std::int64_t> period_{0};
    std::atomic<double> time_{0.0};
    std::atomic<std::uint32_t> generation_{0};
};

}  // namespace audio
