#include "audio/AnchorSlot.h"

namespace audio {

namespace {
// Read attempts before a reader gives up and keeps its previous anchor. A
// write takes well under a microsecond and comes once per buffer, so two
// attempts nearly always suffice.
constexpr int kAnchorReadAttempts = 16;
}  // namespace

static_assert(std::atomic<double>::is_always_lock_free, "the clock anchor must be lock-free");
static_assert(std::atomic<std::int64_t>::is_always_lock_free, "the clock anchor must be lock-free");

void AnchorSlot::store(const ClockAnchor& anchor) noexcept {
    const std::uint32_t seq = sequence_.load(std::memory_order_relaxed);
    sequence_.store(seq + 1, std::memory_order_relaxed);  // odd: write in progress
    std::atomic_thread_fence(std::memory_order_release);
    frames_.store(anchor.framesHandedOut, std::memory_order_relaxed);
    period_.store(anchor.periodFrames, std::memory_order_relaxed);
    time_.store(anchor.time, std::memory_order_relaxed);
    generation_.store(anchor.generation, std::memory_order_relaxed);
    sequence_.store(seq + 2, std::memory_order_release);
}

bool AnchorSlot::load(ClockAnchor& out) const noexcept {
    for (int attempt = 0; attempt < kAnchorReadAttempts; ++attempt) {
        const std::uint32_t before = sequence_.load(std::memory_order_acquire);
        if (before & 1u) continue;
        ClockAnchor copy;
        copy.framesHandedOut = frames_.load(std::memory_order_relaxed);
        copy.periodFrames = period_.load(std::memory_order_relaxed);
        copy.time = time_.load(std::memory_order_relaxed);
        copy.generation = generation_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (sequence_.load(std::memory_order_relaxed) == before) {
            out = copy;
            return true;
        }
    }
    return false;
}

}  // namespace audio
