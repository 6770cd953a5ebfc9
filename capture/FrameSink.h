// Where a capture's frames go: the sink each drawn frame is handed to, PNG
// files or an encoder's pipe, chosen from the capture's format.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace audio {
struct PcmTrack;
}

namespace app {

struct CaptureRange;
struct CaptureSettings;

// Where the drawable's pixels land in a frame (lower left corner, size).
struct DrawnRegion {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A PNG or raw-video sink for the captured frames: each reads the drawn
// frame back in the form it writes.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    // Reads frame k back from the GL and writes it (or queues it to be
    // written).
    virtual bool take(std::int64_t k) = 0;
    virtual bool finish() { return true; }
    // The frame whose write failed, when the sink knows it (-1 otherwise).
    virtual std::int64_t failedFrame() const { return -1; }
    // The failed file and the system's reason, when the sink knows them.
    virtual std::string failure() const { return {}; }
    // Says in one line what finish() could not complete.
    virtual void reportUnfinished() const = 0;
};

// One line naming the frame a sink could not write (an earlier one than k
// when the sink knows it) and why.
void reportWriteFailure(const FrameSink& sink, std::int64_t k);

// Choosing the sink: PNG frames into the capture folder, or the video pipe
// to ffmpeg with the track (when it plays) as its sound. Null after one line
// saying why.
std::unique_ptr<FrameSink> chooseSink(const CaptureSettings& options, const std::string& ffmpeg,
                                      const audio::PcmTrack* track, const CaptureRange& range,
                                      const DrawnRegion& region);

}  // namespace app
