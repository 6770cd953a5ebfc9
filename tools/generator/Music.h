#pragma once
// The soundtrack: synthesised from the arrangement (Arrangement.h) on the
// time grid of Timing.h, 44.1 kHz stereo, 16-bit interleaved samples.
// The same samples come out on every run: all noise comes from a fixed
// generator and nothing reads the clock.

#include <cstdint>
#include <vector>

namespace gen {

constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;
// Silence and ring-out after the last beat of the song, seconds.
constexpr double kTailSeconds = 2.0;

std::vector<std::int16_t> renderMusic();

}  // namespace gen
