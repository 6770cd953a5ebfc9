#include "audio/Mp3Decoder.h"

#include "platform/System.h"

#include <mpg123.h>

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

}  // namespace

// ---- Mp3Stream ---------------------------------------------------------------

struct Mp3Stream::State {
    mpg123_handle* handle = nullptr;
    MemoryFile file{nullptr, 0, 0};
    std::vector<unsigned char> chunk = std::vector<unsigned char>(kReadChunkBytes);
    std::size_t pendingBegin = 0;  // samples of `chunk` not yet handed out
    std::size_t pendingEnd = 0;
    bool formatKnown = false;
    // Whether the samples libmpg123 hands out now are in the track's format.
    // A false frame header found in garbage can switch the format for a few
    // frames; those samples are dropped and decoding goes on (so a second
    // file of another rate glued to the first is dropped too).
    bool inTrackFormat = false;
    bool finished = false;
    int emptyReads = 0;
    int sampleRate = 0;
    int channels = 0;

    ~State() { closeHandle(); }
    void closeHandle() {
        if (handle != nullptr) {
            mpg123_close(handle);
            mpg123_delete(handle);
            handle = nullptr;
        }
    }
};

Mp3Stream::Mp3Stream() = default;
Mp3Stream::~Mp3Stream() = default;

bool Mp3Stream::open(const std::uint8_t* data, std::size_t size, std::string* error) {
    state_.reset();
    data_ = nullptr;
    size_ = 0;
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
    auto state = std::make_unique<State>();
    int status = MPG123_OK;
    state->handle = mpg123_new(nullptr, &status);
    if (state->handle == nullptr) {
        setError(error, "libmpg123 handle cannot be created");
        return false;
    }
    mpg123_handle* h = state->handle;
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

    state->file = MemoryFile{data, size, 0};
    if (mpg123_replace_reader_handle(h, memoryRead, memorySeek, nullptr) != MPG123_OK ||
        mpg123_open_handle(h, &state->file) != MPG123_OK) {
        setError(error, "libmpg123 cannot open the stream");
        return false;
    }
    state_ = std::move(state);
    // The track's format is the first one libmpg123 announces.
    while (!state_->formatKnown && pull()) {
    }
    if (!state_->formatKnown) {
        state_.reset();
        setError(error, "no MPEG audio found");
        return false;
    }
    data_ = data;
    size_ = size;
    return true;
}

int Mp3Stream::sampleRate() const { return state_ ? state_->sampleRate : 0; }
int Mp3Stream::channels() const { return state_ ? state_->channels : 0; }

std::int64_t Mp3Stream::estimatedFrames() const {
    if (!state_) return 0;
    const off_t estimate = mpg123_length(state_->handle);
    return estimate > 0 ? static_cast<std::int64_t>(estimate) : 0;
}

bool Mp3Stream::pull() {
    State& st = *state_;
    if (st.finished) return false;
    size_t done = 0;
    const int rc = mpg123_read(st.handle, st.chunk.data(), st.chunk.size(), &done);
    // Every read moves through the bounded input; this only guards against
    // a library that would stop doing so.
    st.emptyReads = done > 0 ? 0 : st.emptyReads + 1;
    if (st.emptyReads > kMaxEmptyReads) {
        st.finished = true;
        return false;
    }
    st.pendingBegin = st.pendingEnd = 0;
    // Bytes delivered together with MPG123_NEW_FORMAT are still in the
    // previous format, so they are taken before the format is read.
    if (done > 0 && st.inTrackFormat) st.pendingEnd = done / sizeof(std::int16_t);
    if (rc == MPG123_NEW_FORMAT) {
        long rate = 0;
        int channels = 0, encoding = 0;
        mpg123_getformat(st.handle, &rate, &channels, &encoding);
        if (!st.formatKnown) {
            st.sampleRate = static_cast<int>(rate);
            st.channels = channels;
            st.formatKnown = true;
        }
        st.inTrackFormat = rate == st.sampleRate && channels == st.channels;
    }
    // MPG123_DONE at the end; an error stops decoding and keeps what was
    // decoded so far (a truncated or damaged tail).
    if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) st.finished = true;
    return true;
}

std::int64_t Mp3Stream::read(std::int16_t* out, std::int64_t maxFrames) {
    if (!state_ || maxFrames <= 0) return 0;
    State& st = *state_;
    const std::size_t wanted = static_cast<std::size_t>(maxFrames) * static_cast<std::size_t>(st.channels);
    std::size_t copied = 0;
    const auto* samples = reinterpret_cast<const std::int16_t*>(st.chunk.data());
    while (copied < wanted) {
        if (st.pendingBegin == st.pendingEnd) {
            if (!pull()) break;
            continue;
        }
        const std::size_t n = std::min(wanted - copied, st.pendingEnd - st.pendingBegin);
        std::memcpy(out + copied, samples + st.pendingBegin, n * sizeof(std::int16_t));
        st.pendingBegin += n;
        copied += n;
    }
    // At the end of the stream a frame cut short is dropped.
    return static_cast<std::int64_t>(copied / static_cast<std::size_t>(st.channels));
}

bool Mp3Stream::rewind() {
    if (data_ == nullptr) return false;
    const std::uint8_t* data = data_;
    const std::size_t size = size_;
    return open(data, size, nullptr);
}

// ---- whole-file decoding -----------------------------------------------------

namespace {

// Frames taken from the stream per read when decoding a whole file.
constexpr std::int64_t kDecodeBlockFrames = 16 * 1024;

// Reads the stream to its end; with `out`, the samples are kept. The frame
// count and the refusals are the same either way.
bool drain(Mp3Stream& stream, PcmTrack* out, std::int64_t& frames, std::string* error, double maxSeconds) {
    const int channels = stream.channels();
    const auto maxFrames = static_cast<std::int64_t>(maxSeconds * static_cast<double>(stream.sampleRate()));
    if (out != nullptr) {
        out->sampleRate = stream.sampleRate();
        out->channels = channels;
        const std::int64_t estimate = std::min(stream.estimatedFrames(), maxFrames);
        if (estimate > 0) out->samples.reserve(static_cast<std::size_t>(estimate * channels));
    }
    // Blocks go through a scratch buffer, so a kept track grows only within
    // the room reserved from the estimate (no doubling of 35 MB at the end).
    std::vector<std::int16_t> scratch(static_cast<std::size_t>(kDecodeBlockFrames * channels));
    frames = 0;
    for (;;) {
        const std::int64_t n = stream.read(scratch.data(), kDecodeBlockFrames);
        frames += n;
        if (frames > maxFrames) {
            if (out != nullptr) *out = PcmTrack{};
            setError(error, "track longer than the longest accepted");
            return false;
        }
        if (out != nullptr) {
            out->samples.insert(out->samples.end(), scratch.begin(),
                                scratch.begin() + static_cast<std::ptrdiff_t>(n * channels));
        }
        if (n < kDecodeBlockFrames) break;
    }
    if (frames == 0) {
        if (out != nullptr) *out = PcmTrack{};
        setError(error, "no MPEG audio found");
        return false;
    }
    return true;
}

}  // namespace

bool decodeMp3(const std::uint8_t* data, std::size_t size, PcmTrack& out, std::string* error,
               double maxSeconds) {
    out = PcmTrack{};
    Mp3Stream stream;
    if (!stream.open(data, size, error)) return false;
    std::int64_t frames = 0;
    return drain(stream, &out, frames, error, maxSeconds);
}

bool measureMp3(const std::uint8_t* data, std::size_t size, Mp3Info& info, std::string* error,
                double maxSeconds) {
    info = Mp3Info{};
    Mp3Stream stream;
    if (!stream.open(data, size, error)) return false;
    std::int64_t frames = 0;
    if (!drain(stream, nullptr, frames, error, maxSeconds)) return false;
    info.sampleRate = stream.sampleRate();
    info.channels = stream.channels();
    info.frames = frames;
    return true;
}

bool readMp3File(const char* path, std::vector<std::uint8_t>& bytes, std::string* error) {
    bytes.clear();
    if (path == nullptr) {
        setError(error, "no file name");
        return false;
    }
    std::FILE* f = platform::openFile(path, "rb");
    if (f == nullptr) {
        setError(error, "can't open file: " + platform::fileErrorText(errno));
        return false;
    }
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
    if (tooLarge || readError) {
        bytes = std::vector<std::uint8_t>{};
        setError(error, tooLarge ? "file too large" : "read error");
        return false;
    }
    return true;
}

bool measureTrack(const std::string& path, double& seconds, std::string* reason) {
    std::vector<std::uint8_t> bytes;
    Mp3Info info;
    if (!readMp3File(path.c_str(), bytes, reason) || !measureMp3(bytes.data(), bytes.size(), info, reason)) {
        return false;
    }
    seconds = info.lengthSeconds();
    return seconds > 0.0;
}

bool decodeMp3File(const char* path, PcmTrack& out, std::string* error) {
    out = PcmTrack{};
    std::vector<std::uint8_t> bytes;
    if (!readMp3File(path, bytes, error)) return false;
    return decodeMp3(bytes.data(), bytes.size(), out, error);
}

bool mp3LoudnessEnvelope(const char* path, int bucketsPerSecond, std::vector<float>& out, std::string* error) {
    out.clear();
    std::vector<std::uint8_t> bytes;
    Mp3Stream stream;
    if (bucketsPerSecond <= 0 || !readMp3File(path, bytes, error) || !stream.open(bytes.data(), bytes.size(), error)) {
        return false;
    }
    const std::int64_t perBucket = std::max<std::int64_t>(1, stream.sampleRate() / bucketsPerSecond);
    const std::int64_t longest = static_cast<std::int64_t>(kMaxTrackSeconds * bucketsPerSecond);
    std::vector<std::int16_t> block(static_cast<std::size_t>(perBucket * stream.channels()));
    constexpr float kFullScale = 32768.0f;
    for (std::int64_t frames; static_cast<std::int64_t>(out.size()) <= longest &&
                              (frames = stream.read(block.data(), perBucket)) > 0;) {
        int peak = 0;
        for (std::int64_t i = 0; i < frames * stream.channels(); ++i) peak = std::max(peak, std::abs(static_cast<int>(block[i])));
        out.push_back(static_cast<float>(peak) / kFullScale);
    }
    if (static_cast<std::int64_t>(out.size()) > longest) {
        out.clear();
        if (error != nullptr) *error = "longer than the longest track accepted";
        return false;
    }
    return !out.empty();
}

}  // namespace audio
