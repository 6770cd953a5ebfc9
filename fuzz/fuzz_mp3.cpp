// MP3 opening and decoding: any bytes decode into a bounded track or a
// refusal with a reason, and measuring the track (what the player does before
// it streams it) agrees with the decode on the format and the length.
#include "audio/Mp3Decoder.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
// Short inputs stay short: a cap on the decoded length keeps one run small
// while still walking every frame the input holds.
constexpr double kFuzzMaxSeconds = 60.0;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    audio::PcmTrack track;
    std::string error;
    const bool decoded = audio::decodeMp3(data, size, track, &error, kFuzzMaxSeconds);
    if (!decoded && error.empty()) std::abort();
    if (decoded) {
        if (track.sampleRate <= 0 || (track.channels != 1 && track.channels != 2)) std::abort();
        if (track.samples.empty() || track.samples.size() % static_cast<std::size_t>(track.channels) != 0) std::abort();
        if (track.lengthSeconds() > kFuzzMaxSeconds + 1.0) std::abort();
    } else if (!track.samples.empty()) {
        std::abort();
    }
    audio::Mp3Info info;
    const bool measured = audio::measureMp3(data, size, info, nullptr, kFuzzMaxSeconds);
    if (measured != decoded) std::abort();
    if (measured && (info.frames != track.frameCount() || info.sampleRate != track.sampleRate ||
                     info.channels != track.channels)) {
        std::abort();
    }
    return 0;
}
