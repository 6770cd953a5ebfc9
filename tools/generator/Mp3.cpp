/*
 * Encodes interleaved 16-bit PCM to a constant-bit-rate MP3 in memory with LAME. The settings must
 * be complete before lame_init_params(); then the samples go in by chunks, the encoder is flushed
 * and the first frame is overwritten with the final Info data. Any failure sets error and returns
 * an empty vector, never a partial stream.
 */
#include "generator/Mp3.h"

#include <lame/lame.h>

#include <algorithm>
#include <memory>

#include "generator/Music.h"

namespace gen {

namespace {
// LAME's algorithm quality, 0 best .. 9 fastest; 5 is its own default.
constexpr int kEncoderQuality = 5;
constexpr int kChunkFrames = 8192;
}  // namespace

std::vector<std::uint8_t> encodeMp3(const std::vector<std::int16_t>& pcm, std::string& error) {
    // The deleter closes the encoder on every return path.
    std::unique_ptr<lame_global_flags, decltype(&lame_close)> flags(lame_init(), &lame_close);
    if (!flags) {
        error = "lame_init failed";
        return {};
    }
    lame_global_flags* gf = flags.get();
    lame_set_in_samplerate(gf, kSampleRate);
    lame_set_out_samplerate(gf, kSampleRate);
    lame_set_num_channels(gf, kChannels);
    lame_set_mode(gf, JOINT_STEREO);
    lame_set_VBR(gf, vbr_off);
    lame_set_brate(gf, kMp3KiloBitsPerSecond);
    lame_set_quality(gf, kEncoderQuality);
    lame_set_bWriteVbrTag(gf, 1);
    // Without automatic ID3 tags the Info frame stays at offset 0, where the final copy writes it.
    lame_set_write_id3tag_automatic(gf, 0);
    if (lame_init_params(gf) < 0) {
        error = "lame_init_params refused the settings";
        return {};
    }

    std::vector<std::uint8_t> out;
    const size_t frames = pcm.size() / kChannels;
    // LAME's worst case for a chunk is 1.25 * samples + 7200 bytes, here 17440; the flush and the
    // Info frame reuse the buffer.
    std::vector<unsigned char> buffer(static_cast<size_t>(kChunkFrames * 5 / 4 + 7200));
    for (size_t first = 0; first < frames; first += kChunkFrames) {
        const int count = static_cast<int>(std::min<size_t>(kChunkFrames, frames - first));
        // lame_encode_buffer_interleaved takes a non-const pointer but does not write.
        short* in = const_cast<short*>(pcm.data() + first * kChannels);
        const int n = lame_encode_buffer_interleaved(gf, in, count, buffer.data(), static_cast<int>(buffer.size()));
        // Zero is no error: LAME holds samples back until it can complete a frame.
        if (n < 0) {
            error = "lame_encode_buffer_interleaved failed";
            return {};
        }
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
    const int n = lame_encode_flush(gf, buffer.data(), static_cast<int>(buffer.size()));
    if (n < 0) {
        error = "lame_encode_flush failed";
        return {};
    }
    out.insert(out.end(), buffer.begin(), buffer.begin() + n);

    // The Info frame was reserved at the start of the stream; fill it in now
    // that the encoder knows the length.
    const size_t tagSize = lame_get_lametag_frame(gf, buffer.data(), buffer.size());
    if (tagSize > 0 && tagSize <= out.size()) std::copy(buffer.begin(), buffer.begin() + static_cast<long>(tagSize), out.begin());
    return out;
}

}  // namespace gen
