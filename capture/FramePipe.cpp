/*
 * Hands fixed-size frames from a caller to a stream through a small set of buffers. A buffer's
 * index moves from free_ to filling_, then to queued_ and back to free_, so one thread at a time
 * touches its bytes. While the worker runs, mutex_ guards both lists and the closing and failure
 * flags, and changed_ wakes either side. If no thread could be started, the same calls write on
 * the caller's thread.
 */
#include "capture/FramePipe.h"

#include "platform/Platform.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace app {

FramePipe::FramePipe(std::FILE* out, std::size_t frameBytes) : FramePipe(out, frameBytes, frameBytes, nullptr) {}

FramePipe::FramePipe(std::FILE* out, std::size_t frameBytes, std::size_t streamBytes, Convert convert)
    : out_(out), frameBytes_(frameBytes), streamBytes_(streamBytes), convert_(std::move(convert)) {
    if (convert_) converted_.resize(streamBytes_);
    buffers_.resize(kBuffers);
    for (std::size_t i = kBuffers; i > 0; --i) free_.push_back(i - 1);
    try {
        worker_ = std::thread([this] { run(); });
        threaded_ = true;
    } catch (const std::system_error&) {
        // No thread to be had: write() writes each frame itself.
    }
}

FramePipe::~FramePipe() { finish(); }

bool FramePipe::write(const std::uint8_t* frame) {
    std::uint8_t* buffer = nextBuffer();
    if (buffer == nullptr) return false;
    std::memcpy(buffer, frame, frameBytes_);
    return submit();
}

std::uint8_t* FramePipe::nextBuffer() {
    if (out_ == nullptr) return nullptr;
    // Asking again before submit() gives the same buffer, so no second one leaves free_.
    if (handedOut_) return buffers_[filling_].data();
    std::size_t slot = 0;
    if (!threaded_) {
        if (failed_) return nullptr;
    } else {
        std::unique_lock<std::mutex> lock(mutex_);
        if (free_.empty()) {
            const double t0 = platform::monotonicSeconds();
            changed_.wait(lock, [this] { return !free_.empty() || failed_; });
            waited_ += platform::monotonicSeconds() - t0;
        }
        // closing_ is set by finish(): a frame queued after that would have no worker left to
        // write it.
        if (failed_ || closing_) return nullptr;
        slot = free_.back();
        free_.pop_back();
    }
    // The buffer is the caller's alone until it is submitted.
    filling_ = slot;
    handedOut_ = true;
    buffers_[slot].resize(frameBytes_);
    return buffers_[slot].data();
}

bool FramePipe::submit() {
    if (!handedOut_) return false;
    handedOut_ = false;
    if (!threaded_) {
        // Cannot turn an earlier failure back into success, since nextBuffer() hands out nothing
        // once failed_ is set.
        failed_ = !put(buffers_[filling_].data());
        if (failed_) error_ = errno;
        return !failed_;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queued_.push_back(filling_);
    }
    changed_.notify_all();
    return true;
}

void FramePipe::run() {
    for (;;) {
        std::size_t slot = 0;
        bool failedBefore = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return !queued_.empty() || closing_; });
            if (queued_.empty()) return;  // closing, everything written
            // The index stays at the front of queued_ during the write and joins free_ afterwards,
            // so nextBuffer() cannot hand out bytes still being read.
            slot = queued_.front();
            failedBefore = failed_;
        }
        // Written outside the lock: the caller fills other buffers meanwhile.
        // After a failure the queue is only emptied.
        const bool ok = !failedBefore && put(buffers_[slot].data());
        // errno is copied before the lock is taken, as later calls may change it. Frames skipped
        // after a failure give 0, which keeps the first error.
        const int error = ok || failedBefore ? 0 : errno;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queued_.pop_front();
            free_.push_back(slot);
            if (!ok) failed_ = true;
            if (error != 0 && error_ == 0) error_ = error;
        }
        changed_.notify_all();
    }
}

bool FramePipe::put(const std::uint8_t* frame) {
    if (!convert_) return std::fwrite(frame, 1, frameBytes_, out_) == frameBytes_;
    convert_(frame, converted_.data());
    return std::fwrite(converted_.data(), 1, streamBytes_, out_) == streamBytes_;
}

bool FramePipe::finish() {
    if (finished_) return !failed_;
    finished_ = true;
    if (threaded_) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        changed_.notify_all();
        worker_.join();
    }
    // The worker has been joined, so the members are read without the lock. fwrite may leave bytes
    // in the stream's own buffer, and a failure to write those shows here.
    if (out_ != nullptr && std::fflush(out_) != 0) {
        failed_ = true;
        if (error_ == 0) error_ = errno;
    }
    return !failed_;
}

}  // namespace app
