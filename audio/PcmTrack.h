// A decoded piece of music as plain data: interleaved signed 16-bit samples
// (frame after frame, channel after channel within a frame) at one sample
// rate. The decoder fills it; the player converts a track that is not in
// the output device's format once, before playback.
#pragma once

#include <cstdint>
#include <vector>

namespace audio {

struct PcmTrack {
    int sampleRate = 0;                // frames per second
    int channels = 0;                  // 1 or 2
    std::vector<std::int16_t> samples; // frameCount() * channels values

    std::int64_t frameCount() const {
        return channels > 0 ? static_cast<std::int64_t>(samples.size()) / channels : 0;
    }
    // Length in seconds: frames / rate (0 for an empty track).
    double lengthSeconds() const {
        return sampleRate > 0 ? static_cast<double>(frameCount()) / sampleRate : 0.0;
    }
};

// Resamples and remixes `in` to `rate` Hz and `channels` channels with SDL's
// audio stream (band-limited resampler; mono is copied to both sides). The
// length in seconds is kept to within a frame. Needs no audio device. False
// when the conversion cannot be set up (then `out` is left empty).
bool convertTrack(const PcmTrack& in, int rate, int channels, PcmTrack& out);

}  // namespace audio
