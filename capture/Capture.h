// What a capture writes, apart from drawing: its target checked (and the
// encoder found), the track on its own, PNG files (written on a worker
// thread) and the frames read back from the GL.
#pragma once

#include <cstdint>
#include <future>
#include <string>
#include <vector>

namespace timeline {
class Production;
}

namespace app {

struct CaptureSettings;

// Opening the target. Before any folder is made or frame drawn: where the
// frames go, and whether the range holds any; then the encoder of a video,
// so that what is said about the target does not depend on whether ffmpeg
// is installed. 0, or the exit code after one line saying why not.
int checkTarget(const CaptureSettings& options, const timeline::Production& production, std::string& ffmpeg);

// Writes the track for the capture's range into --audio's file: a WAV
// written here, or encoded by ffmpeg from one (FLAC, a video format's sound). Its length in samples
// is the range's: from the sample nearest the first frame's time to the one
// nearest the end's (or the track's end). False after one line saying why.
bool writeTrack(const CaptureSettings& options, const std::string& music, const std::string& ffmpeg);

// Writes RGBA pixels (rows top first) as an opaque RGB PNG file (the alpha
// channel is dropped, as on screen). The file is written under a temporary
// name beside it and renamed when whole, so PATH is never half-written.
// False on failure, with the system's reason in `reason` when given.
bool writePng(const std::string& path, const std::uint8_t* rgba, int width, int height,
              std::string* reason = nullptr);

// Reads the back buffer's width x height pixels from the lower-left corner
// into `topDown` as RGBA rows top first (`scratch` takes the GL's bottom-up
// rows). Both hold width x height x 4 bytes; nothing is allocated.
void readBackTopDown(int width, int height, std::uint8_t* scratch, std::uint8_t* topDown);
// The same into a larger frame (rows top first, frameWidth x frameHeight x 4
// bytes): the pixels land with their lower left corner at (x, y) of the
// frame, and the frame's other pixels keep what they held.
void readBackInto(int width, int height, int x, int y, int frameWidth, int frameHeight, std::uint8_t* scratch,
                  std::uint8_t* frame);

// Writes PNG frames on a worker thread, so that encoding one frame overlaps
// rendering the next. One frame is in flight at a time: write() waits for the
// previous frame, copies the pixels and returns. A failed file is reported by
// the next write() or by finish(), both false from then on; failedFrame()
// names it.
class PngFrameWriter {
public:
    PngFrameWriter() = default;
    PngFrameWriter(const PngFrameWriter&) = delete;
    PngFrameWriter& operator=(const PngFrameWriter&) = delete;
    ~PngFrameWriter();

    bool write(std::int64_t frame, const std::string& path, const std::uint8_t* rgba, int width, int height);
    bool finish();  // waits for the frame in flight
    std::int64_t failedFrame() const { return failedFrame_; }  // -1 while all went well
    // The failed file and the system's reason ("PATH: REASON").
    const std::string& failure() const { return failure_; }

private:
    bool collect();

    std::future<bool> inFlight_;  // the worker's answer for frame inFlightFrame_
    std::int64_t inFlightFrame_ = -1;
    std::string inFlightFailure_;  // written by the worker, read after its answer
    std::vector<std::uint8_t> buffer_;
    std::int64_t failedFrame_ = -1;
    std::string failure_;
};

// Where a program can be found on PATH (empty when it can't).
std::string findProgram(const char* name);

}  // namespace app
