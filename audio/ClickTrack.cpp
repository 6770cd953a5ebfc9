/*
 * Starts from a silent stereo track and writes a short, fading cosine at each beat's frame, the
 * same value in both channels.
 */
#include "audio/ClickTrack.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace audio {
namespace {
constexpr int kStereo = 2;
constexpr double kFullScale = std::numeric_limits<std::int16_t>::max();
constexpr double kFadeShare = 0.4;  // the click's last part fades to silence
constexpr int kMaxBeats = 100000;
}  // namespace

PcmTrack makeClickTrack(double beatsPerMinute, int beats, int rate) {
    PcmTrack track;
    // Written as a negation so that a NaN tempo is refused too; the track returned is then
    // untouched.
    if (!(beatsPerMinute > 0.0) || beats <= 0 || beats > kMaxBeats || rate <= 0) return track;
    const double beatFrames = rate * 60.0 / beatsPerMinute;
    const auto frames = static_cast<std::int64_t>(std::llround(beats * beatFrames));
    track.sampleRate = rate;
    track.channels = kStereo;
    track.samples.assign(static_cast<std::size_t>(frames) * kStereo, 0);
    // At 44100 Hz a click has 220 frames, of which the last 88 fade.
    const int clickFrames = static_cast<int>(kClickSeconds * rate);
    const int fadeFrames = static_cast<int>(clickFrames * kFadeShare);
    constexpr double kTwoPi = 6.283185307179586;
    for (int k = 0; k < beats; ++k) {
        // Computed from k, not by adding up, so rounding errors do not accumulate over the beats.
        const auto first = static_cast<std::int64_t>(std::llround(k * beatFrames));
        for (int i = 0; i < clickFrames && first + i < frames; ++i) {
            // A cosine starts at its peak: the first sample is the loudest.
            double level = kClickLevel * std::cos(kTwoPi * kClickHz * i / rate);
            // The gain falls from 88/88 to 1/88. With fadeFrames 0 the condition is never true, so
            // nothing divides by zero.
            if (i >= clickFrames - fadeFrames) level *= static_cast<double>(clickFrames - i) / fadeFrames;
            const auto value = static_cast<std::int16_t>(std::lround(level * kFullScale));
            track.samples[static_cast<std::size_t>(first + i) * kStereo] = value;
            track.samples[static_cast<std::size_t>(first + i) * kStereo + 1] = value;
        }
    }
    return track;
}

}  // namespace audio
