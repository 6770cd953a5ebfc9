// Where the decoder worker takes a track's samples from, at the device's
// rate and channel count: an MP3 decoded block by block from its bytes
// (Mp3Source), or a track held decoded in memory (PcmSource). Used by one
// thread at a time.
#pragma once

#include "audio/Mp3Decoder.h"
#include "audio/PcmTrack.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace audio {

class TrackSource {
public:
    virtual ~TrackSource() = default;
    // Copies up to `maxFrames` frames of interleaved samples to `out`; fewer
    // only at the end of the track.
    virtual std::int64_t read(std::int16_t* out, std::int64_t maxFrames) = 0;
    // The next read starts at track frame `frame` (past the end: reads give
    // nothing). False when the source cannot get there.
    virtual bool seek(std::int64_t frame) = 0;
};

// An MP3 decoded as it is read, from the bytes it owns: the samples are those
// of the whole-file decode. A seek backwards starts the decoder again from
// the first frame; any seek decodes (and drops) the frames up to its target,
// so that the samples after it are exactly those of a decode from the start.
class Mp3Source final : public TrackSource {
public:
    // Null (with the reason in `error`) when the bytes hold no MP3.
    static std::unique_ptr<Mp3Source> open(std::vector<std::uint8_t> bytes, std::string* error = nullptr);

    std::int64_t read(std::int16_t* out, std::int64_t maxFrames) override;
    bool seek(std::int64_t frame) override;
    int sampleRate() const { return stream_.sampleRate(); }
    int channels() const { return stream_.channels(); }

private:
    Mp3Source() = default;

    std::vector<std::uint8_t> bytes_;
    Mp3Stream stream_;
    std::int64_t position_ = 0;  // frames read since the stream was opened
    std::vector<std::int16_t> scratch_;  // frames dropped on the way to a seek target
};

// A track already decoded (and converted) in memory.
class PcmSource final : public TrackSource {
public:
    explicit PcmSource(PcmTrack track) : track_(std::move(track)) {}

    std::int64_t read(std::int16_t* out, std::int64_t maxFrames) override;
    bool seek(std::int64_t frame) override;

private:
    PcmTrack track_;
    std::int64_t position_ = 0;
};

}  // namespace audio
