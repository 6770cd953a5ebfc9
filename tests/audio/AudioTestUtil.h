// Helpers shared by the audio tests: file bytes, signal measurements.
#pragma once

#include "audio/PcmTrack.h"
#include "support/TempFolder.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace audiotest {

inline std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file NAME in a temporary folder of this test program's own (made once
// with mkdtemp, removed with everything in it when the program ends), so
// that two suites running at once never share a file.
inline std::string writeTemp(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    static const testsupport::TempFolder folder("morun_audio_test_");
    const std::string path = folder.path(name);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// First frame whose sample in `channel` reaches `threshold` in magnitude, or -1.
inline std::int64_t firstFrameAbove(const audio::PcmTrack& t, int channel, int threshold) {
    for (std::int64_t f = 0; f < t.frameCount(); ++f) {
        const int v = t.samples[static_cast<std::size_t>(f * t.channels + channel)];
        if (v >= threshold || v <= -threshold) return f;
    }
    return -1;
}

// Frequency in Hz of a steady tone in `channel` over frames [from, to), from
// its rising zero crossings.
inline double toneFrequency(const audio::PcmTrack& t, int channel, std::int64_t from, std::int64_t to) {
    std::int64_t first = -1, last = -1;
    int crossings = 0;
    for (std::int64_t f = from + 1; f < to; ++f) {
        const int a = t.samples[static_cast<std::size_t>((f - 1) * t.channels + channel)];
        const int b = t.samples[static_cast<std::size_t>(f * t.channels + channel)];
        if (a < 0 && b >= 0) {
            if (first < 0) first = f;
            last = f;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    return (crossings - 1) * static_cast<double>(t.sampleRate) / static_cast<double>(last - first);
}

}  // namespace audiotest
