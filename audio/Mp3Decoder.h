// MP3 decoding with libmpg123 at the file's own sample rate and channel
// count: block by block from memory (Mp3Stream, what the player plays from),
// or a whole file into a plain PcmTrack, or only measured (Mp3Info). All three
// give the same samples.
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
#include <memory>
#include <string>
#include <vector>

namespace audio {

// Largest MP3 file accepted (a 15-minute track at 320 kbit/s with a large
// cover picture fits with room to spare).
constexpr std::size_t kMaxMp3FileBytes = 64u << 20;
// Longest track accepted, in seconds of decoded audio.
constexpr double kMaxTrackSeconds = 900.0;

// Decodes an MP3 held in memory (which must outlive the stream) a block at a
// time, so that a track never has to sit decoded in memory as a whole.
class Mp3Stream {
public:
    Mp3Stream();
    ~Mp3Stream();
    Mp3Stream(const Mp3Stream&) = delete;
    Mp3Stream& operator=(const Mp3Stream&) = delete;

    // Opens the data and reads up to the track's format. False (with the
    // reason in `error`) for empty, oversized or non-MP3 input.
    bool open(const std::uint8_t* data, std::size_t size, std::string* error = nullptr);
    int sampleRate() const;  // 0 until opened
    int channels() const;
    // The decoder's own estimate of the track's length in frames (0 unknown).
    std::int64_t estimatedFrames() const;
    // Copies up to `maxFrames` whole frames of interleaved samples to `out`;
    // fewer only at the end of the track (then 0 on every later call).
    std::int64_t read(std::int16_t* out, std::int64_t maxFrames);
    // Starts again from the first frame (reopens the same data). False when
    // nothing was opened.
    bool rewind();

private:
    struct State;
    bool pull();

    std::unique_ptr<State> state_;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// Format and exact length of a track, without its samples.
struct Mp3Info {
    int sampleRate = 0;
    int channels = 0;
    std::int64_t frames = 0;
    double lengthSeconds() const { return sampleRate > 0 ? static_cast<double>(frames) / sampleRate : 0.0; }
};

// Decodes an MP3 held in memory through to its end without keeping the
// samples: true with the format and the frame count decodeMp3 would give, and
// the same refusals.
bool measureMp3(const std::uint8_t* data, std::size_t size, Mp3Info& info, std::string* error = nullptr,
                double maxSeconds = kMaxTrackSeconds);

// Reads a whole file into `bytes`, refusing files above kMaxMp3FileBytes.
bool readMp3File(const char* path, std::vector<std::uint8_t>& bytes, std::string* error = nullptr);
// The length of the MP3 track at `path` as the player would measure it; false
// (with the reason) when it is missing or does not decode.
bool measureTrack(const std::string& path, double& seconds, std::string* reason = nullptr);

// Decodes an MP3 held in memory. True with at least one decoded frame; false
// for empty, non-MP3 or refused input (then `out` is empty and `error`, when
// given, says why). Tracks longer than `maxSeconds` are refused.
bool decodeMp3(const std::uint8_t* data, std::size_t size, PcmTrack& out,
               std::string* error = nullptr, double maxSeconds = kMaxTrackSeconds);

// Reads `path` (refusing files above kMaxMp3FileBytes) and decodes it as above.
bool decodeMp3File(const char* path, PcmTrack& out, std::string* error = nullptr);

// The track's loudness envelope, decoded block by block (never held whole):
// for each 1 / bucketsPerSecond of it, the largest sample magnitude of any
// channel, from 0 to 1 (the last bucket may be shorter). False, with `out`
// empty, when the file does not decode or bucketsPerSecond <= 0; the same
// refusals as decodeMp3File.
bool mp3LoudnessEnvelope(const char* path, int bucketsPerSecond, std::vector<float>& out,
                         std::string* error = nullptr);

}  // namespace audio
