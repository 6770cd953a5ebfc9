#include "capture/Capture.h"

#include "audio/Mp3Decoder.h"
#include "audio/PcmTrack.h"
#include "capture/CaptureFormat.h"
#include "capture/CapturePlan.h"
#include "capture/CaptureSettings.h"
#include "capture/FramePipe.h"
#include "capture/FrameSink.h"
#include "capture/FrameTimes.h"
#include "capture/Yuv420.h"
#include "platform/Gl.h"
#include "platform/Platform.h"
#include "platform/System.h"
#include "timeline/Production.h"
#include "timeline/ProductionFiles.h"

#include <SDL.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <iterator>
#include <limits>
#include <memory>
#include <system_error>

namespace app {
namespace {

constexpr int kPngCompression = 1;  // fast: the frames are large and many

// Reads the back buffer's width x height pixels from the lower-left corner
// as the GL gives them, rows bottom first.
void readBackBottomUp(int width, int height, GLenum format, std::uint8_t* pixels) {
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, format, GL_UNSIGNED_BYTE, pixels);
}

}  // namespace

void reportWriteFailure(const FrameSink& sink, std::int64_t k) {
    // The sink may know an earlier frame that failed behind the rendering.
    const std::int64_t failed = sink.failedFrame() >= 0 ? sink.failedFrame() : k;
    const std::string why = sink.failure();
    std::fprintf(stderr, "morun: cannot write frame %lld%s%s\n", static_cast<long long>(failed),
                 why.empty() ? "" : ": ", why.c_str());
}

namespace {

// RGBA frames top first, with their bars, as PNG files.
class PngSink : public FrameSink {
public:
    // Frames of width x height whose drawn pixels land in `region`.
    PngSink(std::string dir, int width, int height, const DrawnRegion& region)
        : dir_(std::move(dir)), width_(width), height_(height), region_(region),
          pixels_(static_cast<std::size_t>(region.width) * region.height * 4),
          // Zeros: the bars beside a picture drawn alone (black, alpha 0, as
          // a drawable with bars holds them), never written over.
          frame_(static_cast<std::size_t>(width) * height * 4) {}
    bool take(std::int64_t k) override {
        readBackInto(region_.width, region_.height, region_.x, region_.y, width_, height_, pixels_.data(),
                     frame_.data());
        char name[32];
        std::snprintf(name, sizeof name, "/%06lld.png", static_cast<long long>(k));
        return writer_.write(k, dir_ + name, frame_.data(), width_, height_);
    }
    bool finish() override { return writer_.finish(); }
    std::int64_t failedFrame() const override { return writer_.failedFrame(); }
    std::string failure() const override { return writer_.failure(); }
    void reportUnfinished() const override { reportWriteFailure(*this, failedFrame()); }

private:
    std::string dir_;
    int width_;
    int height_;
    DrawnRegion region_;
    std::vector<std::uint8_t> pixels_;  // the GL's rows, bottom first
    std::vector<std::uint8_t> frame_;
    PngFrameWriter writer_;
};

// A temporary file, removed when the object goes (none when the path is empty).
class TempFile {
public:
    explicit TempFile(std::string path) : path_(std::move(path)) {}
    ~TempFile() {
        if (path_.empty()) return;
        platform::removeFile(path_);
        platform::keepOnForcedExit(path_);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

private:
    std::string path_;
};

// Writes 16-bit PCM as a WAV file (the track exactly as the player decodes
// it, so the video's sound matches the live run sample for sample): its
// sample frames from `firstFrame` up to `endFrame` (at most the track's end).
bool writeWav(const std::string& path, const audio::PcmTrack& track, std::int64_t firstFrame,
              std::int64_t endFrame = std::numeric_limits<std::int64_t>::max()) {
    std::FILE* f = platform::openFile(path, "wb");
    if (f == nullptr) return false;
    const std::int64_t frames =
        std::max<std::int64_t>(0, std::min(endFrame, track.frameCount()) - std::max<std::int64_t>(0, firstFrame));
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames * track.channels * 2);
    auto u32 = [f](std::uint32_t v) {
        const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    auto u16 = [f](std::uint16_t v) {
        const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
        std::fwrite(b, 1, 2, f);
    };
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(static_cast<std::uint16_t>(track.channels));
    u32(static_cast<std::uint32_t>(track.sampleRate));
    u32(static_cast<std::uint32_t>(track.sampleRate * track.channels * 2));
    u16(static_cast<std::uint16_t>(track.channels * 2));
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(dataBytes);
    // Samples are little-endian on every machine this runs on.
    const std::size_t offset = static_cast<std::size_t>(std::min(firstFrame, track.frameCount()) * track.channels);
    const bool ok = std::fwrite(track.samples.data() + offset, 2, dataBytes / 2, f) == dataBytes / 2;
    return std::fclose(f) == 0 && ok;
}

// Raw 4:2:0 frames on ffmpeg's standard input, converted here from the
// read-back picture: the pipe carries 1.5 bytes a pixel instead of 4 and the
// encoder takes them as they come, with no conversion of its own. The
// program runs without a shell, so no file name can change what it does.
// The picture is read back in the drawable's own byte order, rows bottom
// first, straight into a FramePipe buffer; the pipe's worker converts it,
// bars included, and pushes it into the pipe beside the drawing of the next
// frames.
class VideoSink : public FrameSink {
public:
    // Frames of width x height whose drawn pixels land in `region`. The
    // track's sound comes from the WAV file `wav` (none when empty), removed
    // when the sink goes.
    VideoSink(const std::string& ffmpeg, const CaptureSettings& options, const std::string& wav,
              const DrawnRegion& region)
        : wav_(wav), file_(options.videoFile), region_(region) {
        const CaptureFormat& format = captureFormat(options);
        const int width = options.width, height = options.height;
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        const bool yuv = format.pipe == PipeFrames::Yuv420;
        // -xerror: an error (a full disk at the index) ends ffmpeg with a
        // failure, never with success over an unusable file.
        std::vector<std::string> args = {ffmpeg, "-nostdin", "-xerror", "-y", "-loglevel", "error", "-f", "rawvideo",
                                         "-pix_fmt", yuv ? "yuv420p" : "bgr0", "-s", size, "-r", options.fps.text(),
                                         "-i", "-"};
        if (!wav.empty()) {
            args.insert(args.end(), {"-i", wav, "-map", "0:v", "-map", "1:a"});
            args.insert(args.end(), format.audioArgs.begin(), format.audioArgs.end());
        }
        args.insert(args.end(), format.videoArgs.begin(), format.videoArgs.end());
        if (format.qualityOption != nullptr && options.crf >= 0) {
            const auto quality = std::find(args.begin(), args.end(), format.qualityOption);
            if (quality != args.end() && quality + 1 != args.end()) *(quality + 1) = std::to_string(options.crf);
        }
        // A keyframe every half second (closed GOPs, the encoders' default), as video sites ask.
        if (format.halfSecondKeyframes) {
            args.insert(args.end(), {"-g", std::to_string(std::max<std::int64_t>(1, options.fps.num / (2 * options.fps.den)))});
        }
        if (!wav.empty()) args.push_back("-shortest");
        args.push_back(file_);
        started_ = encoder_.start(args);
        if (started_) {
            // Converted on the pipe's thread, beside the drawing of the next frames.
            const PictureInFrame layout{width, height, region.x, region.y, region.width, region.height};
            FramePipe::Convert convert = [layout](const std::uint8_t* bgra, std::uint8_t* out) {
                glBgraToYuv420(bgra, layout, out);
            };
            std::size_t streamBytes = yuv420Bytes(width, height);
            if (!yuv) {
                convert = [layout](const std::uint8_t* bgra, std::uint8_t* out) { glBgraToFrame(bgra, layout, out); };
                streamBytes = static_cast<std::size_t>(width) * height * 4;
            }
            pipe_ = std::make_unique<FramePipe>(encoder_.input(),
                                                static_cast<std::size_t>(region.width) * region.height * 4,
                                                streamBytes, convert);
        }
    }
    bool ok() const { return started_; }
    bool take(std::int64_t) override {
        std::uint8_t* picture = pipe_ ? pipe_->nextBuffer() : nullptr;
        if (picture != nullptr) readBackBottomUp(region_.width, region_.height, platform::kGlBgra, picture);
        if (picture != nullptr && pipe_->submit()) return true;
        const int error = pipe_ ? pipe_->error() : 0;
        failure_ = std::string("ffmpeg's input: ") + (error != 0 ? std::strerror(error) : "closed");
        return false;
    }
    std::string failure() const override { return failure_; }
    bool finish() override {
        const bool written = pipe_ && pipe_->finish();
        return encoder_.finish() && written;
    }
    void reportUnfinished() const override {
        std::fprintf(stderr, "morun: ffmpeg could not write %s\n", file_.c_str());
    }

private:
    TempFile wav_;  // removed after the encoder has ended
    std::string file_;
    DrawnRegion region_;
    platform::ChildProcess encoder_;
    std::unique_ptr<FramePipe> pipe_;
    bool started_ = false;
    std::string failure_;
};

}  // namespace

void readBackInto(int width, int height, int x, int y, int frameWidth, int frameHeight, std::uint8_t* scratch,
                  std::uint8_t* frame) {
    readBackBottomUp(width, height, GL_RGBA, scratch);
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    const std::size_t frameRow = static_cast<std::size_t>(frameWidth) * 4;
    const std::size_t left = static_cast<std::size_t>(x) * 4;
    for (int r = 0; r < height; ++r) {
        // Row r from the bottom is frame row y + r from the bottom.
        const std::size_t top = static_cast<std::size_t>(frameHeight - 1 - (y + r));
        std::memcpy(frame + top * frameRow + left, scratch + static_cast<std::size_t>(r) * row, row);
    }
}

void readBackTopDown(int width, int height, std::uint8_t* scratch, std::uint8_t* topDown) {
    readBackInto(width, height, 0, 0, width, height, scratch, topDown);
}

std::string findProgram(const char* name) { return platform::findProgram(name); }

PngFrameWriter::~PngFrameWriter() { collect(); }

bool PngFrameWriter::collect() {
    if (inFlight_.valid() && !inFlight_.get() && failedFrame_ < 0) {
        failedFrame_ = inFlightFrame_;
        failure_ = inFlightFailure_;
    }
    return failedFrame_ < 0;
}

bool PngFrameWriter::write(std::int64_t frame, const std::string& path, const std::uint8_t* rgba, int width,
                           int height) {
    // The frame in flight is done with the buffer once collected.
    if (!collect()) return false;
    buffer_.assign(rgba, rgba + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    inFlightFrame_ = frame;
    try {
        inFlight_ = std::async(std::launch::async, [this, path, width, height]() {
            return writePng(path, buffer_.data(), width, height, &inFlightFailure_);
        });
    } catch (const std::system_error&) {
        // No thread to be had: the frame is written here and now.
        if (!writePng(path, buffer_.data(), width, height, &failure_)) failedFrame_ = frame;
    }
    return failedFrame_ < 0;
}

bool PngFrameWriter::finish() { return collect(); }

namespace {

// The PNG encoding of one frame into an open file.
bool encodePng(std::FILE* f, const std::uint8_t* rgba, int width, int height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, kPngCompression);
    // One filter for every row instead of libpng's per-row choice among all
    // five: "up" halves the time per frame and the files grow by about 3 %.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The screen shows no alpha: the frame's alpha channel (whatever blending
    // left there) is dropped so the file looks as the live run does.
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, const_cast<png_bytep>(rgba + static_cast<std::size_t>(y) * width * 4));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The frame's temporary name beside it.
constexpr const char* kPartSuffix = ".part";

}  // namespace

bool writePng(const std::string& path, const std::uint8_t* rgba, int width, int height, std::string* reason) {
    const std::string part = path + kPartSuffix;
    auto fail = [&](const std::string& file) {
        if (reason != nullptr) *reason = file + ": " + std::strerror(errno != 0 ? errno : EIO);
        platform::removeFile(part);
        platform::keepOnForcedExit(part);
        return false;
    };
    platform::removeOnForcedExit(part);
    errno = 0;
    std::FILE* f = platform::openFile(part, "wb");
    if (f == nullptr) return fail(part);
    const bool encoded = encodePng(f, rgba, width, height);
    const int writeError = errno;
    if (std::fclose(f) != 0 || !encoded) {
        if (errno == 0) errno = writeError;
        return fail(part);
    }
    if (!platform::replaceFile(part, path)) return fail(path);
    platform::keepOnForcedExit(part);
    return true;
}

int checkTarget(const CaptureSettings& options, const timeline::Production& production, std::string& ffmpeg) {
    if (const int refused = checkCaptureOutput(options, production.folder())) return refused;
    if (const int refused = checkCaptureRange(options, production.path(timeline::kTrackFileName))) return refused;
    const std::vector<const char*>* soundEncoder = nullptr;
    const bool encodedSound = !options.audioFile.empty() && trackEncoderFor(options.audioFile, soundEncoder) &&
                              soundEncoder != nullptr;
    if (captureFormat(options).target == CaptureTarget::File || encodedSound) {
        ffmpeg = findProgram("ffmpeg");
        if (ffmpeg.empty()) {
            std::fprintf(stderr, "morun: %s needs the ffmpeg program, which is not on PATH\n",
                         options.drawsFrames() ? "--video" : "--audio");
            return kExitCannotWrite;
        }
    }
    return 0;
}

namespace {

// The track for the frames `range` writes as a temporary WAV file (a
// video's sound: its first written frame shows music position k * den /
// num, its last sample is the one before the range's end); empty when it
// cannot be written, with `failure` the file and the system's reason.
std::string trackWav(const audio::PcmTrack& track, const CaptureRange& range, FrameRate fps, std::string& failure) {
    errno = 0;
    std::string path = platform::makeTempFile("morun_audio_");
    if (path.empty()) {
        failure = platform::tempDirectory() + ": " + std::strerror(errno != 0 ? errno : EIO);
        return path;
    }
    // From here until the sink's TempFile removes it.
    platform::removeOnForcedExit(path);
    errno = 0;
    if (writeWav(path, track, fps.sample(range.first, track.sampleRate), fps.sample(range.end, track.sampleRate))) {
        return path;
    }
    failure = path + ": " + std::strerror(errno != 0 ? errno : EIO);
    platform::removeFile(path);
    platform::keepOnForcedExit(path);
    return {};
}

}  // namespace

bool writeTrack(const CaptureSettings& options, const std::string& music, const std::string& ffmpeg) {
    double seconds = 0.0;
    audio::PcmTrack track;
    std::string reason;
    if (!audio::measureTrack(music, seconds, &reason) || !audio::decodeMp3File(music.c_str(), track, &reason)) {
        std::fprintf(stderr, "morun: --audio: the track %s does not play (%s)\n", music.c_str(), reason.c_str());
        return false;
    }
    const CaptureRange range = captureRange(options, seconds);
    const std::int64_t first = options.fps.sample(range.first, track.sampleRate);
    const std::int64_t end = options.fps.sample(range.end, track.sampleRate);
    const std::vector<const char*>* encoder = nullptr;
    trackEncoderFor(options.audioFile, encoder);
    const std::string& file = options.audioFile;
    bool written = false;
    if (encoder == nullptr) {
        // Under a temporary name beside it, renamed when whole.
        const std::string part = file + ".part";
        written = writeWav(part, track, first, end) && platform::replaceFile(part, file);
        if (!written) platform::removeFile(part);
    } else {
        const std::string wav = platform::makeTempFile("morun_audio_");
        const TempFile removed(wav);
        std::vector<std::string> args = {ffmpeg, "-nostdin", "-y", "-loglevel", "error", "-i", wav};
        args.insert(args.end(), encoder->begin(), encoder->end());
        args.push_back(file);
        platform::ChildProcess child;
        written = !wav.empty() && writeWav(wav, track, first, end) && child.start(args) && child.finish();
    }
    if (!written) std::fprintf(stderr, "morun: cannot write the track to %s (%s)\n", file.c_str(), std::strerror(errno));
    return written;
}

std::unique_ptr<FrameSink> chooseSink(const CaptureSettings& options, const std::string& ffmpeg,
                                      const audio::PcmTrack* track, const CaptureRange& range,
                                      const DrawnRegion& region) {
    if (captureFormat(options).target == CaptureTarget::Folder) {
        return std::make_unique<PngSink>(options.captureDir, options.width, options.height, region);
    }
    // A part of a split capture carries no sound: it is muxed once over the joined whole.
    const bool sound = track != nullptr && options.parts == 0;
    std::string failure;
    const std::string wav = sound ? trackWav(*track, range, options.fps, failure) : std::string();
    if (sound && wav.empty()) {
        // A video without its sound is no video of the production.
        std::fprintf(stderr, "morun: cannot write the video's sound: %s\n", failure.c_str());
        return nullptr;
    }
    auto sink = std::make_unique<VideoSink>(ffmpeg, options, wav, region);
    if (sink->ok()) return sink;
    std::fprintf(stderr, "morun: cannot start ffmpeg\n");
    return nullptr;
}

}  // namespace app
