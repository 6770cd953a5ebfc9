// A lock-free ring of fixed-size sample blocks between exactly one producer
// thread (the decoder worker) and one consumer thread (the audio callback).
//
// Each side owns one counter. The producer fills a block completely, then
// moves its counter on (release); the consumer reads a block completely, then
// moves its own counter on (release). Each side reads the other's counter
// with acquire, so a block is never read while it is written or overwritten
// while it is read; neither side ever waits, locks or allocates.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace audio {

struct SampleBlock {
    static constexpr int kFrames = 1024;  // about 23 ms at 44100 Hz
    static constexpr int kChannels = 2;

    std::uint32_t generation = 0;  // the play request the samples belong to
    std::int64_t startFrame = 0;   // track position of the block's first frame
    std::int32_t frames = 0;       // valid frames; fewer than kFrames only in the last block
    bool last = false;             // the track (of this request) ends with this block
    std::array<std::int16_t, static_cast<std::size_t>(kFrames * kChannels)> samples{};
};

class BlockRing {
public:
    // Room for twice the sound decoded ahead of one request (see
    // TrackFeeder): a new request finds room at once even while the
    // callback has not yet dropped what the one before left.
    static constexpr int kBlocks = 44;

    // Producer: the next block to fill, or null while the ring is full.
    SampleBlock* writable() noexcept {
        const std::uint64_t w = written_.load(std::memory_order_relaxed);
        if (w - read_.load(std::memory_order_acquire) >= kBlocks) return nullptr;
        return &blocks_[w % kBlocks];
    }
    // Blocks published and blocks released so far (either thread).
    std::uint64_t writtenCount() const noexcept { return written_.load(std::memory_order_acquire); }
    std::uint64_t readCount() const noexcept { return read_.load(std::memory_order_acquire); }
    // Producer: hands the block from writable() over to the consumer.
    void publish() noexcept { written_.store(written_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

    // Consumer: the oldest block handed over and not yet released, or null.
    const SampleBlock* readable() const noexcept {
        const std::uint64_t r = read_.load(std::memory_order_relaxed);
        if (r == written_.load(std::memory_order_acquire)) return nullptr;
        return &blocks_[r % kBlocks];
    }
    // Consumer: the i-th oldest block handed over (0: readable()), or null.
    const SampleBlock* readable(int i) const noexcept {
        const std::uint64_t r = read_.load(std::memory_order_relaxed);
        if (i < 0 || r + static_cast<std::uint64_t>(i) >= written_.load(std::memory_order_acquire)) return nullptr;
        return &blocks_[(r + static_cast<std::uint64_t>(i)) % kBlocks];
    }
    // Consumer: gives the block from readable() back to the producer.
    void release() noexcept { read_.store(read_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

private:
    std::array<SampleBlock, kBlocks> blocks_{};
    // On cache lines of their own: each is written by one thread only.
    alignas(64) std::atomic<std::uint64_t> written_{0};
    alignas(64) std::atomic<std::uint64_t> read_{0};
};

}  // namespace audio
