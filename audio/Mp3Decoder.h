// Whole-file MP3 decoding with libmpg123 into a plain PcmTrack, at the file's
// own sample rate and channel count.
//
// Guarantees:
// - gapless: the encoder's delay and padding (LAME/Info header) are trimmed,
//   so frame 0 is the first sample the encoder was given;
// - garbage inside the stream is skipped (resync without a byte limit) and
//   decoding goes on after it; a truncated file gives what it holds;
// - bounded: files above kMaxMp3FileBytes and tracks longer than
//   kMaxTrackSeconds are refused before they can take unbounded memory;
// - silent: libmpg123 prints nothing; the reason of a refusal is handed back.
#pragma once

#include "audio/PcmTrack.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace audio {

// Largest MP3 file accepted (a 15-minute track at 320 kbit/s with a large
// cover picture fits with room to spare).
constexpr std::size_t kMaxMp3FileBytes = 64u << 20;
// Longest track accepted, in seconds of decoded audio.
constexpr double kMaxTrackSeconds = 900.0;

// Decodes an MP3 held in memory. True with at least one decoded frame; false
// for empty, non-MP3 or refused input (then `out` is empty and `error`, when
// given, says why). Tracks longer than `maxSeconds` are refused.
bool decodeMp3(const std::uint8_t* data, std::size_t size, PcmTrack& out,
               std::string* error = nullptr, double maxSeconds = kMaxTrackSeconds);

// Reads `path` (refusing files above kMaxMp3FileBytes) and decodes it as above.
bool decodeMp3File(const char* path, PcmTrack& out, std::string* error = nullptr);

}  // namespace audio
