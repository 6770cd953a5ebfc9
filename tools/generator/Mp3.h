#pragma once
// MP3 encoding of the soundtrack with LAME: constant bit rate, joint stereo,
// an Info frame first (so decoders drop the encoder delay and padding and the
// track starts exactly on sample 0), no ID3 tag.

#include <cstdint>
#include <string>
#include <vector>

namespace gen {

constexpr int kMp3KiloBitsPerSecond = 160;

// Interleaved 16-bit stereo at kSampleRate in, MP3 bytes out; an empty result
// and a message in `error` when the encoder refuses.
std::vector<std::uint8_t> encodeMp3(const std::vector<std::int16_t>& pcm, std::string& error);

}  // namespace gen
