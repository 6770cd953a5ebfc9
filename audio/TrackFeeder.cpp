#include "audio/TrackFeeder.h"

#include "platform/Threads.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace audio {

namespace {

// How often a worker with a full ring looks again for room. The callback
// frees a block every 23 ms and never signals (a wake-up is a system call).
constexpr auto kRefillPoll = std::chrono::milliseconds(5);

// Generation numbers wrap; a is older than b when it was issued before it.
bool olderThan(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b) < 0; }

void silence(std::int16_t* out, std::int64_t frames) {
    if (frames > 0) std::memset(out, 0, static_cast<std::size_t>(frames) * TrackFeeder::kChannels * sizeof(std::int16_t));
}

}  // namespace

TrackFeeder::TrackFeeder() = default;

TrackFeeder::~TrackFeeder() { stopWorker(); }

void TrackFeeder::setSource(std::unique_ptr<TrackSource> source, std::int64_t trackFrames) {
    stop();
    stopWorker();
    source_ = std::move(source);
    trackFrames_ = source_ != nullptr ? std::max<std::int64_t>(trackFrames, 0) : 0;
    if (source_ == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = false;
        request_ = Request{};
    }
    work_ = Work{};
    if (platform::threadsAvailable()) worker_ = std::thread([this]() { run(); });
}

std::uint32_t TrackFeeder::play(std::int64_t startFrame) {
    if (source_ == nullptr) return 0;
    std::uint32_t generation = lastGeneration_ + 1;
    if (generation == 0) generation = 1;
    lastGeneration_ = generation;
    // The callback leaves the old request at once (silence until the worker
    // has the new one primed), then the worker is told.
    wanted_.store(generation, std::memory_order_release);
    post(Request{generation, std::clamp<std::int64_t>(startFrame, 0, trackFrames_)});
    return generation;
}

void TrackFeeder::stop() {
    wanted_.store(0, std::memory_order_release);
    if (worker_.joinable()) post(Request{});
}

void TrackFeeder::post(Request request) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        request_ = request;
    }
    wake_.notify_one();
    pump();
}

void TrackFeeder::stopWorker() {
    if (!worker_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

TrackFeeder::Underruns TrackFeeder::underruns() const {
    return Underruns{underrunCallbacks_.load(std::memory_order_relaxed),
                     underrunFrames_.load(std::memory_order_relaxed)};
}

bool TrackFeeder::room(std::uint64_t firstBlock) const noexcept {
    // Blocks of this request not yet handed out; blocks of older requests
    // still in the ring (the callback drops them on its next call) leave the
    // other half free for it.
    const std::uint64_t written = ring_->writtenCount();
    const std::uint64_t ahead = written - std::max(ring_->readCount(), std::min(firstBlock, written));
    return ahead < static_cast<std::uint64_t>(kAheadBlocks) && ring_->writable() != nullptr;
}

// The worker: carries out the latest request and keeps kAheadBlocks of it
// decoded ahead.
void TrackFeeder::run() {
    for (;;) {
        Request request;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            for (;;) {
                if (quit_) return;
                if (!idle(request_)) break;
                if (work_.finished) {
                    wake_.wait(lock);
                } else {
                    wake_.wait_for(lock, kRefillPoll);
                }
            }
            request = request_;
        }
        step(request);
    }
}

bool TrackFeeder::idle(const Request& request) const noexcept {
    return request.generation == work_.current && (work_.finished || !room(work_.firstBlock));
}

// Without a worker thread the caller does the worker's part: everything
// there is room for now.
void TrackFeeder::pump() {
    if (source_ == nullptr || worker_.joinable()) return;
    while (!idle(request_)) step(request_);
}

// One piece of the worker's part: takes up a new request, or decodes the
// next block of the current one.
void TrackFeeder::step(const Request& request) {
    Work& w = work_;
    if (request.generation != w.current) {
        w.current = request.generation;
        w.finished = w.current == 0;
        w.decoded = 0;
        w.firstBlock = ring_->writtenCount();
        w.next = request.startFrame;
        // A source that cannot get there ends the request at once.
        if (!w.finished && !source_->seek(w.next)) w.next = trackFrames_;
        return;
    }
    SampleBlock* block = ring_->writable();
    const std::int64_t want = std::min<std::int64_t>(SampleBlock::kFrames, trackFrames_ - w.next);
    const std::int64_t got = want > 0 ? source_->read(block->samples.data(), want) : 0;
    // Should the source give less than its measured length, the track
    // ends there (the callback plays silence and the clock goes on).
    const bool last = got < SampleBlock::kFrames || w.next + got >= trackFrames_;
    block->generation = w.current;
    block->startFrame = w.next;
    block->frames = static_cast<std::int32_t>(got);
    block->last = last;
    ring_->publish();
    w.next += got;
    w.decoded += got;
    w.finished = last;
    if (w.decoded >= kPrimeFrames || w.finished) primed_.store(w.current, std::memory_order_release);
}

// Runs on the audio thread: copies from the ring, nothing else.
TrackFeeder::Filled TrackFeeder::fill(std::int16_t* out, int frames) noexcept {
    // Single-threaded, the callback runs on the program's thread: it decodes
    // what it hands out next (a copy from the kept decode) first.
    if (!worker_.joinable()) pump();
    const std::uint32_t wanted = wanted_.load(std::memory_order_acquire);
    if (wanted != playing_) {
        playing_ = wanted;
        started_ = false;
        ended_ = false;
        position_ = 0;
    }
    Filled filled;
    filled.generation = wanted;
    if (wanted == 0) {
        silence(out, frames);
        return filled;
    }
    // Blocks of earlier requests are dropped (a new block is never older).
    for (const SampleBlock* b = ring_->readable(); b != nullptr && olderThan(b->generation, wanted);
         b = ring_->readable()) {
        ring_->release();
        offset_ = 0;
    }
    if (hold_.load(std::memory_order_acquire)) {
        silence(out, frames);
        return filled;
    }
    if (!started_) {
        const SampleBlock* first = ring_->readable();
        if (primed_.load(std::memory_order_acquire) != wanted || first == nullptr || first->generation != wanted) {
            silence(out, frames);
            return filled;
        }
        started_ = true;
        position_ = first->startFrame;
    }
    std::int64_t done = 0;
    bool superseded = false;  // a newer request's blocks follow (its callback comes next)
    while (done < frames && !ended_) {
        const SampleBlock* b = ring_->readable();
        if (b == nullptr) break;
        if (b->generation != wanted) {
            superseded = true;
            break;
        }
        const std::int64_t n = std::min<std::int64_t>(b->frames - offset_, frames - done);
        std::memcpy(out + done * kChannels, b->samples.data() + static_cast<std::ptrdiff_t>(offset_) * kChannels,
                    static_cast<std::size_t>(n) * kChannels * sizeof(std::int16_t));
        done += n;
        offset_ += static_cast<std::int32_t>(n);
        if (offset_ >= b->frames) {
            ended_ = b->last;
            ring_->release();
            offset_ = 0;
        }
    }
    const std::int64_t rest = frames - done;
    silence(out + done * kChannels, rest);
    filled.playing = true;
    if (ended_) {
        filled.advanced = frames;  // the silence after the track is heard too
    } else {
        filled.advanced = done;
        if (rest > 0 && !superseded) {
            underrunCallbacks_.store(underrunCallbacks_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            underrunFrames_.store(underrunFrames_.load(std::memory_order_relaxed) + rest, std::memory_order_relaxed);
        }
    }
    position_ += filled.advanced;
    filled.position = position_;
    return filled;
}

TrackFeeder::Ahead TrackFeeder::ahead() const noexcept {
    Ahead ahead;
    const std::uint32_t wanted = wanted_.load(std::memory_order_acquire);
    if (wanted == 0) return ahead;
    ahead.primed = primed_.load(std::memory_order_acquire) == wanted;
    for (int i = 0; i < BlockRing::kBlocks && !ahead.end; ++i) {
        const SampleBlock* b = ring_->readable(i);
        if (b == nullptr) break;
        if (b->generation != wanted) continue;
        ahead.frames += b->frames - (i == 0 ? offset_ : 0);
        ahead.end = b->last;
    }
    return ahead;
}

}  // namespace audio
