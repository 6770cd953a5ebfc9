// Frames written to a stream (an encoder's standard input) by a worker
// thread, so that drawing and reading back the next frames overlaps
// converting this one and pushing it through the pipe. Frames leave in the
// order they came, none is dropped: write() copies the frame into a free
// buffer, waiting while all kBuffers are queued; a caller that can make the
// frame in place (a read-back) fills nextBuffer() and submits it instead.
// After a failed write every later write() and finish() are false.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace app {

class FramePipe {
public:
    static constexpr std::size_t kBuffers = 3;

    // Turns a frame of the caller's into the bytes the stream takes.
    using Convert = std::function<void(const std::uint8_t* frame, std::uint8_t* streamBytes)>;

    // `out` stays open and is not closed here; frames are `frameBytes` each,
    // written as they are.
    FramePipe(std::FILE* out, std::size_t frameBytes);
    // Frames of `frameBytes` each, written as the `streamBytes` that
    // `convert` makes of them (on the worker thread).
    FramePipe(std::FILE* out, std::size_t frameBytes, std::size_t streamBytes, Convert convert);
    FramePipe(const FramePipe&) = delete;
    FramePipe& operator=(const FramePipe&) = delete;
    ~FramePipe();  // finish()

    bool write(const std::uint8_t* frame);
    // A free buffer of frameBytes for the next frame, the caller's until
    // submit() (waiting while all are queued); null after a failure.
    std::uint8_t* nextBuffer();
    // Queues the frame filled into nextBuffer(); false when none was handed
    // out or, without a worker, when its write failed (a worker's failure
    // shows on a later nextBuffer(), write() or finish()).
    bool submit();
    // Waits until every queued frame is written and flushed; false when one failed.
    bool finish();
    // The system's error number of the write or flush that failed (0: none).
    int error() const { return error_; }
    // The seconds write() spent waiting for a free buffer (the stream behind).
    double waitedSeconds() const { return waited_; }

private:
    void run();
    // Converts (when asked) and writes one frame; false when the write failed.
    bool put(const std::uint8_t* frame);

    std::FILE* out_;
    std::size_t frameBytes_;
    std::size_t streamBytes_;
    Convert convert_;
    std::vector<std::uint8_t> converted_;  // the worker's (or write()'s) alone
    std::vector<std::vector<std::uint8_t>> buffers_;
    std::deque<std::size_t> queued_;  // buffers to write, oldest first
    std::vector<std::size_t> free_;
    std::size_t filling_ = 0;  // the buffer nextBuffer() handed out
    bool handedOut_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool closing_ = false;
    bool failed_ = false;
    int error_ = 0;
    bool finished_ = false;
    double waited_ = 0;
    std::thread worker_;
    bool threaded_ = false;
};

}  // namespace app
