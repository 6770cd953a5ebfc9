/*
 * Turns bundled files into values that tests can compare: raw bytes, lines of text or decoded
 * sound, read whole into memory. A file that can't be opened gives an empty result and no error,
 * so callers have to check sizes or contents themselves.
 */
#pragma once
// Helpers for the tests of the bundled production in data/.

#include <mpg123.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace datafiles {

inline std::string dataPath(const std::string& name) { return std::string(MORUN_SOURCE_DIR) + "/data/" + name; }

inline std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::string> readLines(const std::string& path) {
    // Binary mode leaves a carriage return as the last character of its line on every platform.
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

struct Pcm {
    long rate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;  // interleaved
};

// Decodes an MP3 file to 16-bit PCM with libmpg123 (gapless, as the player).
inline Pcm decodeMp3(const std::string& path) {
    Pcm pcm;
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    if (!mh) return pcm;
    // Clears the accepted output formats, so that only the one set next remains and the bytes can
    // be read as 16-bit samples.
    mpg123_format_none(mh);
    mpg123_format(mh, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open(mh, path.c_str()) == MPG123_OK) {
        int encoding = 0;
        mpg123_getformat(mh, &pcm.rate, &pcm.channels, &encoding);
        std::vector<unsigned char> buffer(1 << 16);
        size_t done = 0;
        int rc;
        do {
            rc = mpg123_read(mh, buffer.data(), buffer.size(), &done);
            const auto* s = reinterpret_cast<const std::int16_t*>(buffer.data());
            // done counts bytes, so 4096 bytes add 2048 samples. The append comes before rc is
            // tested, which keeps data delivered together with the final status.
            pcm.samples.insert(pcm.samples.end(), s, s + done / sizeof(std::int16_t));
        } while (rc == MPG123_OK);
        mpg123_close(mh);
    }
    mpg123_delete(mh);
    return pcm;
}

}  // namespace datafiles
