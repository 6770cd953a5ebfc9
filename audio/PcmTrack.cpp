#include "audio/PcmTrack.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>

namespace audio {

namespace {
// The track is pushed through the converter in slices of this many frames so
// that the converter's own work buffers stay small.
constexpr std::size_t kConvertSliceFrames = 16384;
// Silence pushed after the track: a tenth of a second, far more than the
// resampler's look-ahead.
constexpr int kTailDivisor = 10;
}  // namespace

bool convertTrack(const PcmTrack& in, int rate, int channels, PcmTrack& out) {
    out = PcmTrack{};
    if (in.sampleRate <= 0 || in.channels <= 0 || rate <= 0 || channels <= 0) return false;
    if (in.sampleRate == rate && in.channels == channels) {
        out = in;
        return true;
    }
    SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(in.channels),
                                                 in.sampleRate, AUDIO_S16SYS,
                                                 static_cast<Uint8>(channels), rate);
    if (stream == nullptr) return false;

    out.sampleRate = rate;
    out.channels = channels;
    // Expected size plus slack for the resampler's rounding.
    const std::int64_t expectedFrames =
        in.frameCount() * rate / in.sampleRate + static_cast<std::int64_t>(rate) / 10;
    out.samples.reserve(static_cast<std::size_t>(expectedFrames) * static_cast<std::size_t>(channels));

    bool ok = true;
    auto drain = [&] {
      for (;;) {
        const int available = SDL_AudioStreamAvailable(stream);
        if (available <= 0) return;
        const std::size_t oldSize = out.samples.size();
        out.samples.resize(oldSize + static_cast<std::size_t>(available) / sizeof(std::int16_t));
        const int got = SDL_AudioStreamGet(stream, out.samples.data() + oldSize, available);
        if (got < 0) {
            ok = false;
            out.samples.resize(oldSize);
            return;
        }
        out.samples.resize(oldSize + static_cast<std::size_t>(got) / sizeof(std::int16_t));
        if (got == 0) return;
      }
    };

    const std::size_t sliceSamples = kConvertSliceFrames * static_cast<std::size_t>(in.channels);
    for (std::size_t pos = 0; ok && pos < in.samples.size(); pos += sliceSamples) {
        const std::size_t count = std::min(sliceSamples, in.samples.size() - pos);
        if (SDL_AudioStreamPut(stream, in.samples.data() + pos,
                               static_cast<int>(count * sizeof(std::int16_t))) != 0) {
            ok = false;
            break;
        }
        drain();
    }
    // SDL's stream holds back the resampler's look-ahead and does not always
    // give it out on flush: push silence behind the track so that every real
    // frame comes out, then cut the result to the converted length.
    if (ok) {
        const std::vector<std::int16_t> silence(
            static_cast<std::size_t>(in.sampleRate / kTailDivisor + 1) * static_cast<std::size_t>(in.channels), 0);
        ok = SDL_AudioStreamPut(stream, silence.data(), static_cast<int>(silence.size() * sizeof(std::int16_t))) == 0;
    }
    if (ok && SDL_AudioStreamFlush(stream) == 0) drain();
    SDL_FreeAudioStream(stream);

    const auto convertedFrames = static_cast<std::size_t>(
        (in.frameCount() * static_cast<std::int64_t>(rate) + in.sampleRate / 2) / in.sampleRate);
    out.samples.resize(std::min(out.samples.size(), convertedFrames * static_cast<std::size_t>(channels)));
    if (!ok) out = PcmTrack{};
    return ok;
}

}  // namespace audio
