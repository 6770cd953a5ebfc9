// Feeds a track to the audio callback without ever making it wait: a worker
// thread decodes ahead into a BlockRing (about half a second), and the
// callback only copies from it.
//
// Play requests (from a frame of the track; stop) come from the main thread
// and are carried out by the worker: each request gets a new generation
// number, the worker tags its blocks with it, and the callback drops blocks
// of older generations and starts a new one only once the worker has decoded
// a quarter of a second of it (or all of it), so a play, a replay or a seek
// never starts with a gap. Until then the callback gives silence and reports
// nothing handed out. A block the callback needs and the worker has not yet
// decoded is an underrun: silence, counted.
//
// Threads: setSource, play, stop, hold, generation, ready and underruns from the main
// thread; fill from the audio thread only (one thread at a time).
#pragma once

#include "audio/BlockRing.h"
#include "audio/TrackSource.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace audio {

class TrackFeeder {
public:
    static constexpr int kChannels = SampleBlock::kChannels;
    // Frames decoded ahead before the callback starts a play request.
    static constexpr std::int64_t kPrimeFrames = 11025;
    // Blocks of one request decoded ahead: 22 of 1024 frames, 0.51 s at
    // 44100 Hz (the ring holds twice that).
    static constexpr int kAheadBlocks = BlockRing::kBlocks / 2;

    TrackFeeder();
    ~TrackFeeder();
    TrackFeeder(const TrackFeeder&) = delete;
    TrackFeeder& operator=(const TrackFeeder&) = delete;

    // Stops any playback and makes `source` (`trackFrames` frames long) the
    // track; a null source stops the worker. Waits for the worker to leave
    // the previous source, never for the callback.
    void setSource(std::unique_ptr<TrackSource> source, std::int64_t trackFrames);
    // Plays the track from `startFrame` (clamped to the track): returns the
    // request's generation (never 0). Without a source: 0, nothing changes.
    std::uint32_t play(std::int64_t startFrame);
    // Silence from the next callback on.
    void stop();
    // While held, the callback gives silence and hands out nothing (the
    // request it follows keeps its place, to the frame); it still drops the
    // blocks of older requests, so a request made while held gets decoded
    // ahead and starts once released.
    void hold(bool on) { hold_.store(on, std::memory_order_release); }
    // The generation the callback is asked to play (0: none).
    std::uint32_t generation() const { return wanted_.load(std::memory_order_acquire); }
    // True once the worker has decoded enough of the current request for the
    // callback to start it (false with none).
    bool ready() const {
        const std::uint32_t wanted = wanted_.load(std::memory_order_acquire);
        return wanted != 0 && primed_.load(std::memory_order_acquire) == wanted;
    }

    struct Underruns {
        std::int64_t callbacks = 0;  // callbacks that came short
        std::int64_t frames = 0;     // frames of silence they gave instead
    };
    Underruns underruns() const;

    // What one callback handed out.
    struct Filled {
        std::uint32_t generation = 0;  // the request played (0: none)
        bool playing = false;          // false while the request waits for its first blocks
        std::int64_t position = 0;     // track position after this buffer (silence after the end counts on)
        std::int64_t advanced = 0;     // frames this buffer moved the position on
    };
    // Audio thread: fills `frames` frames of `out` (interleaved, kChannels).
    Filled fill(std::int16_t* out, int frames) noexcept;

    // Audio thread (or a test in its place): what the ring holds of the
    // current request, so that a test can call fill only once it can be met.
    struct Ahead {
        bool primed = false;     // enough decoded for the request to start
        std::int64_t frames = 0; // frames decoded and not yet handed out
        bool end = false;        // the track's end is among them
    };
    Ahead ahead() const noexcept;

private:
    struct Request {
        std::uint32_t generation = 0;
        std::int64_t startFrame = 0;
    };

    void post(Request request);
    // Worker: room for the next block of the request whose first block is
    // the ring's `firstBlock`-th.
    bool room(std::uint64_t firstBlock) const noexcept;
    void stopWorker();
    void run();
    // The worker's part, step by step: true when the request needs no work
    // now (taken up, and finished or no room); step does the next piece.
    bool idle(const Request& request) const noexcept;
    void step(const Request& request);
    // Where no thread may be started (platform::threadsAvailable), the main
    // thread and the callback call this instead: every step there is room for.
    void pump();

    std::unique_ptr<BlockRing> ring_ = std::make_unique<BlockRing>();

    // Main thread and worker, under mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;
    Request request_;
    bool quit_ = false;

    // Main thread only (the worker reads them while it runs; they change only
    // while it does not).
    std::thread worker_;
    std::unique_ptr<TrackSource> source_;
    std::int64_t trackFrames_ = 0;
    std::uint32_t lastGeneration_ = 0;

    // The worker's (or pump's) own: the request it decodes.
    struct Work {
        std::uint32_t current = 0;     // the generation being decoded (0: idle)
        bool finished = true;          // its last block is in the ring
        std::int64_t next = 0;         // track frame of its next block
        std::int64_t decoded = 0;      // frames decoded for it so far
        std::uint64_t firstBlock = 0;  // the ring's count of blocks when it began
    };
    Work work_;

    // Main thread to callback: the generation to play.
    std::atomic<std::uint32_t> wanted_{0};
    // Main thread to callback: hand nothing out.
    std::atomic<bool> hold_{false};
    // Worker to callback: the last generation with enough decoded ahead.
    std::atomic<std::uint32_t> primed_{0};
    // Callback to main thread.
    std::atomic<std::int64_t> underrunCallbacks_{0};
    std::atomic<std::int64_t> underrunFrames_{0};

    // Callback only.
    std::uint32_t playing_ = 0;  // the generation the callback follows
    bool started_ = false;       // its first block was handed out
    bool ended_ = false;         // its last block was handed out
    std::int64_t position_ = 0;
    std::int32_t offset_ = 0;    // frames of the oldest block already handed out
};

}  // namespace audio
