#include "audio/Mp3Decoder.h"

#include <mpg123.h>

#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace audio {

namespace {

// Bytes of PCM taken from libmpg123 per read call.
constexpr std::size_t kReadChunkBytes = 64 * 1024;
// Reads in a row that give no samples before decoding is given up.
constexpr int kMaxEmptyReads = 100000;

void setError(std::string* error, const std::string& text) {
    if (error != nullptr) *error = text;
}

bool initLibrary() {
    // mpg123_init is a no-op in current libmpg123 but required by older ones.
    static const bool ok = mpg123_init() == MPG123_OK;
    return ok;
}

// libmpg123 reads the in-memory file through these, so it can seek (to the
// ID3v1 tag at the end and past a large ID3v2 tag) as with a real file.
struct MemoryFile {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

mpg123_ssize_t memoryRead(void* handle, void* buffer, size_t count) {
    auto* file = static_cast<MemoryFile*>(handle);
    const std::size_t n = std::min(count, file->size - file->pos);
    if (n > 0) std::memcpy(buffer, file->data + file->pos, n);
    file->pos += n;
    return static_cast<mpg123_ssize_t>(n);
}

off_t memorySeek(void* handle, off_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    off_t base = 0;
    switch (whence) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = static_cast<off_t>(file->pos); break;
        case SEEK_END: base = static_cast<off_t>(file->size); break;
        default: return -1;
    }
    const off_t target = base + offset;
    if (target < 0 || target > static_cast<off_t>(file->size)) return -1;
    file->pos = static_cast<std::size_t>(target);
    return target;
}

struct HandleDeleter {
    void operator()(mpg123_handle* mh) const {
        mpg123_close(mh);
        mpg123_delete(mh);
    }
};

}  // namespace

bool decodeMp3(const std::uint8_t* data, std::size_t size, PcmTrack& out, std::string* error,
               double maxSeconds) {
    out = PcmTrack{};
    if (data == nullptr || size == 0) {
        setError(error, "empty file");
        return false;
    }
    if (size > kMaxMp3FileBytes) {
        setError(error, "file too large");
        return false;
    }
    if (!initLibrary()) {
        setError(error, "libmpg123 cannot be initialised");
        return false;
    }
    int status = MPG123_OK;
    std::unique_ptr<mpg123_handle, HandleDeleter> mh(mpg123_new(nullptr, &status));
    if (!mh) {
        setError(error, "libmpg123 handle cannot be created");
        return false;
    }
    mpg123_handle* h = mh.get();
    // Quiet: no messages of the library on stderr. Gapless: trim encoder
    // delay and padding. Resync limit -1: skip garbage of any length (the
    // file size bounds the search).
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    mpg123_param(h, MPG123_RESYNC_LIMIT, -1, 0.0);
    // Decode at the file's own rate and channel count, always as signed 16-bit.
    mpg123_format_none(h);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);

    MemoryFile file{data, size, 0};
    if (mpg123_replace_reader_handle(h, memoryRead, memorySeek, nullptr) != MPG123_OK ||
        mpg123_open_handle(h, &file) != MPG123_OK) {
        setError(error, "libmpg123 cannot open the stream");
        return false;
    }

    std::vector<unsigned char> chunk(kReadChunkBytes);
    std::int64_t maxSamples = 0;  // set from the first format
    bool formatKnown = false;
    // Whether the samples libmpg123 hands out now are in the track's format.
    // A false frame header found in garbage can switch the format for a few
    // frames; those samples are dropped and decoding goes on (so a second
    // file of another rate glued to the first is dropped too).
    bool inTrackFormat = false;
    int emptyReads = 0;
    for (;;) {
        size_t done = 0;
        const int rc = mpg123_read(h, chunk.data(), chunk.size(), &done);
        // Every read moves through the bounded input; this only guards
        // against a library that would stop doing so.
        emptyReads = done > 0 ? 0 : emptyReads + 1;
        if (emptyReads > kMaxEmptyReads) break;
        // Bytes delivered together with MPG123_NEW_FORMAT are still in the
        // previous format, so they are stored before the format is read.
        if (done > 0 && inTrackFormat) {
            const std::size_t count = done / sizeof(std::int16_t);
            if (static_cast<std::int64_t>(out.samples.size() + count) > maxSamples) {
                out = PcmTrack{};
                setError(error, "track longer than the longest accepted");
                return false;
            }
            const auto* samples = reinterpret_cast<const std::int16_t*>(chunk.data());
            out.samples.insert(out.samples.end(), samples, samples + count);
        }
        if (rc == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(h, &rate, &channels, &encoding);
            if (!formatKnown) {
                out.sampleRate = static_cast<int>(rate);
                out.channels = channels;
                maxSamples = static_cast<std::int64_t>(maxSeconds * static_cast<double>(rate)) * channels;
                const off_t estimate = mpg123_length(h);
                if (estimate > 0)
                    out.samples.reserve(static_cast<std::size_t>(
                        std::min<std::int64_t>(static_cast<std::int64_t>(estimate) * channels, maxSamples)));
                formatKnown = true;
            }
            inTrackFormat = rate == out.sampleRate && channels == out.channels;
        }
        if (rc == MPG123_OK || rc == MPG123_NEW_FORMAT) continue;

        // MPG123_DONE at the end; an error stops decoding and keeps what was
        // decoded so far (a truncated or damaged tail).
        break;
    }
    out.samples.resize(out.samples.size() - out.samples.size() % static_cast<std::size_t>(
                                                std::max(out.channels, 1)));
    if (out.frameCount() == 0) {
        out = PcmTrack{};
        setError(error, "no MPEG audio found");
        return false;
    }
    return true;
}

bool decodeMp3File(const char* path, PcmTrack& out, std::string* error) {
    out = PcmTrack{};
    if (path == nullptr) {
        setError(error, "no file name");
        return false;
    }
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        setError(error, "can't open file");
        return false;
    }
    std::vector<std::uint8_t> bytes;
    bool tooLarge = false;
    std::uint8_t buffer[64 * 1024];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
        if (n == 0) break;
        if (bytes.size() + n > kMaxMp3FileBytes) {
            tooLarge = true;
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (tooLarge) {
        setError(error, "file too large");
        return false;
    }
    if (readError) {
        setError(error, "read error");
        return false;
    }
    return decodeMp3(bytes.data(), bytes.size(), out, error);
}

}  // namespace audio
