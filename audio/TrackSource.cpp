/*
 * Both sources count their place in frames, and each read moves that count on, so a seek only has
 * to bring it to the target: Mp3Source by decoding up to it, PcmSource by setting an index.
 */
#include "audio/TrackSource.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace audio {

namespace {
// Frames decoded per step on the way to a seek target.
constexpr std::int64_t kSkipBlockFrames = 4096;
}  // namespace

std::unique_ptr<Mp3Source> Mp3Source::open(std::vector<std::uint8_t> bytes, std::string* error) {
    std::unique_ptr<Mp3Source> source(new Mp3Source);
    source->bytes_ = std::move(bytes);
    // Opened on the member's buffer, since the move above has taken the bytes out of the
    // parameter.
    if (!source->stream_.open(source->bytes_.data(), source->bytes_.size(), error)) return nullptr;
    source->scratch_.resize(static_cast<std::size_t>(kSkipBlockFrames * source->stream_.channels()));
    return source;
}

std::int64_t Mp3Source::read(std::int16_t* out, std::int64_t maxFrames) {
    const std::int64_t n = stream_.read(out, maxFrames);
    position_ += n;
    return n;
}

bool Mp3Source::seek(std::int64_t frame) {
    frame = std::max<std::int64_t>(frame, 0);
    // From frame 10000, a seek to 9000 rewinds, then drops 4096, 4096 and 808 frames; a seek to
    // 11000 just drops 1000.
    if (frame < position_) {
        if (!stream_.rewind()) return false;
        position_ = 0;
    }
    while (position_ < frame) {
        const std::int64_t want = std::min(frame - position_, kSkipBlockFrames);
        const std::int64_t n = read(scratch_.data(), want);
        if (n < want) break;  // the track ends before the target: reads give nothing
    }
    return true;
}

std::int64_t PcmSource::read(std::int16_t* out, std::int64_t maxFrames) {
    // The inner max keeps the clamp's upper bound from falling below 0 when maxFrames is negative.
    const std::int64_t n = std::clamp<std::int64_t>(track_.frameCount() - position_, 0, std::max<std::int64_t>(maxFrames, 0));
    if (n > 0) {
        std::memcpy(out, track_.samples.data() + position_ * track_.channels,
                    static_cast<std::size_t>(n * track_.channels) * sizeof(std::int16_t));
    }
    position_ += n;
    return n;
}

bool PcmSource::seek(std::int64_t frame) {
    position_ = std::clamp<std::int64_t>(frame, 0, track_.frameCount());
    return true;
}

}  // namespace audio
