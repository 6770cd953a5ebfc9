#include "capture/Capture.h"

#include "capture/CaptureFormat.h"
#include "capture/FramePipe.h"
#include "app/FrameSchedule.h"
#include "capture/CapturePlan.h"
#include "app/GlWindow.h"
#include "app/Options.h"
#include "app/Session.h"
#include "capture/Yuv420.h"
#include "audio/Mp3Decoder.h"
#include "audio/PcmTrack.h"
#include "gfx/Picture.h"
#include "platform/Gl.h"
#include "platform/Platform.h"
#include "platform/System.h"
#include "timeline/Demo.h"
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
// The exit code when the GL cannot draw the frames asked for.
constexpr int kExitNoFrames = 1;

// GL_BGRA (GL 1.2), which Windows' GL 1.1 header does not name: the byte
// order of the drawable itself, read back without a swizzle.
constexpr GLenum kGlBgra = 0x80E1;

// Reads the back buffer's width x height pixels from the lower-left corner
// as the GL gives them, rows bottom first.
void readBackBottomUp(int width, int height, GLenum format, std::uint8_t* pixels) {
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, format, GL_UNSIGNED_BYTE, pixels);
}

// Where the drawable's pixels land in a frame (lower left corner, size).
struct DrawnRegion {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A PNG or raw-video sink for the captured frames: each reads the drawn
// frame back in the form it writes.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    // Reads frame k back from the GL and writes it (or queues it to be
    // written).
    virtual bool take(std::int64_t k) = 0;
    virtual bool finish() { return true; }
    // The frame whose write failed, when the sink knows it (-1 otherwise).
    virtual std::int64_t failedFrame() const { return -1; }
    // The failed file and the system's reason, when the sink knows them.
    virtual std::string failure() const { return {}; }
    // Says in one line what finish() could not complete.
    virtual void reportUnfinished() const = 0;
};

void reportWriteFailure(const FrameSink& sink, std::int64_t k) {
    // The sink may know an earlier frame that failed behind the rendering.
    const std::int64_t failed = sink.failedFrame() >= 0 ? sink.failedFrame() : k;
    const std::string why = sink.failure();
    std::fprintf(stderr, "morun: cannot write frame %lld%s%s\n", static_cast<long long>(failed),
                 why.empty() ? "" : ": ", why.c_str());
}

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
        if (!path_.empty()) platform::removeFile(path_);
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
    VideoSink(const std::string& ffmpeg, const Options& options, const std::string& wav, const DrawnRegion& region)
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
        if (picture != nullptr) readBackBottomUp(region_.width, region_.height, kGlBgra, picture);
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

// The progress line: updated in place on a terminal, plain lines otherwise.
class Progress {
public:
    // Frames `firstFrame` to `totalFrames` - 1 are drawn.
    Progress(std::int64_t firstFrame, std::int64_t totalFrames)
        : first_(firstFrame), total_(totalFrames), tty_(platform::stderrIsTerminal()) {
        start_ = platform::monotonicSeconds();
    }
    void update(std::int64_t k, double t, bool last) {
        const double now = platform::monotonicSeconds();
        const bool due = tty_ ? (now - lastPrint_ >= 0.25) : (now - lastPrint_ >= 5.0);
        if (!due && !last) return;
        lastPrint_ = now;
        const double elapsed = now - start_;
        const double fps = elapsed > 0 ? static_cast<double>(k + 1 - first_) / elapsed : 0.0;
        const double left = fps > 0 && total_ > k ? (total_ - k - 1) / fps : 0.0;
        std::fprintf(stderr, "%sframe %lld/%lld  t = %.3f s  %.1f frames/s  %.0f s left%s",
                     tty_ ? "\r" : "", static_cast<long long>(k + 1), static_cast<long long>(total_), t, fps, left,
                     tty_ ? (last ? "\n" : "  ") : "\n");
        std::fflush(stderr);
        open_ = tty_ && !last;
    }
    // Ends a line redrawn in place before another line is printed.
    void endLine() {
        if (open_) std::fputc('\n', stderr);
        open_ = false;
    }

private:
    std::int64_t first_;
    std::int64_t total_;
    bool tty_;
    double start_ = 0;
    double lastPrint_ = -1e9;
    bool open_ = false;
};

// The frames handed to the sink so far.
struct WrittenFrames {
    std::int64_t count = 0;
    std::int64_t first = -1;
    std::int64_t last = -1;
    void add(std::int64_t k) {
        if (count++ == 0) first = k;
        last = k;
    }
};

// One line after an interrupt: how many frames were kept, and where.
void reportInterrupted(const Options& options, const WrittenFrames& written, FrameRate fps, bool ok) {
    if (written.count == 0) {
        std::fprintf(stderr, "morun: interrupted before the first frame: nothing written\n");
        return;
    }
    const double from = frameTime(written.first, fps), to = frameTime(written.last, fps);
    if (captureFormat(options).target == CaptureTarget::File) {
        std::fprintf(stderr, "morun: interrupted: %s %s cut short after %lld frames (t = %.3f to %.3f s)\n",
                     options.videoFile.c_str(), ok ? "was" : "may be unreadable,", static_cast<long long>(written.count),
                     from, to);
        return;
    }
    std::fprintf(stderr, "morun: interrupted: wrote %lld frames to %s (%06lld.png to %06lld.png, t = %.3f to %.3f s)\n",
                 static_cast<long long>(written.count), options.captureDir.c_str(),
                 static_cast<long long>(written.first), static_cast<long long>(written.last), from, to);
}

// Whether the GL of the current context can draw a width x height frame: the
// viewport, and a texture as wide and as high as the picture (the render
// textures grow with it).
bool withinGlLimits(int width, int height, int& maxWidth, int& maxHeight) {
    GLint viewport[2] = {0, 0};
    GLint texture = 0;
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    maxWidth = std::min(viewport[0], texture);
    maxHeight = std::min(viewport[1], texture);
    return width <= maxWidth && height <= maxHeight;
}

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
        return false;
    };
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
    return true;
}

namespace {

// Opening the target. Before any folder is made or frame drawn: where the
// frames go, and whether the range holds any; then the encoder of a video,
// so that what is said about the target does not depend on whether ffmpeg
// is installed. 0, or the exit code after one line saying why not.
int checkTarget(const Options& options, const timeline::Production& production, std::string& ffmpeg) {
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

// The run draws without a display, asks nothing and never waits.
void goHeadless() {
    // Headless by itself: without a display the offscreen driver renders.
    if (!platform::hasDisplay()) platform::setEnv("SDL_VIDEODRIVER", platform::hiddenGlVideoDriver(), false);
    platform::setHeadlessMessageBoxes(true);
    platform::setPausesEnabled(false);
    // A video whose encoder stops early must end the run with a message, not
    // kill it on the next write.
    platform::ignoreBrokenPipe();
}

// Gives the capture's hidden window the size it draws at, and says where
// that lands in the frame. A frame with black bars is drawn at the picture's
// size alone and the bars are the frame's own zero bytes: nothing is
// cleared, read back or flipped for them (a 1920 x 1080 frame then costs
// what its 1440 x 1080 picture does). The first window (640 x 480) tells the
// GL's limits; a frame of another size gets a window of its own, and
// `demo`'s picture is fitted to the drawable. False after one line saying why.
bool sizeCaptureWindow(GlWindow& window, timeline::Demo& demo, const Options& options, DrawnRegion& region) {
    if (!window.isOpen()) return false;
    int maxWidth = 0, maxHeight = 0;
    if (!withinGlLimits(options.width, options.height, maxWidth, maxHeight)) {
        std::fprintf(stderr, "morun: a %dx%d frame is beyond this GL driver's limits (at most %dx%d)\n",
                     options.width, options.height, maxWidth, maxHeight);
        return false;
    }
    const gfx::Picture picture = gfx::Picture::fit(options.width, options.height);
    // A frame too small for one 4 x 3 block has no picture: drawn whole.
    if (picture.width() > 0 && picture.hasBars()) {
        region = {picture.x(), picture.y(), picture.width(), picture.height()};
    } else {
        region = {0, 0, options.width, options.height};
    }
    if ((region.width != demo.getWidth() || region.height != demo.getHeight()) &&
        !window.reopen(region.width, region.height)) {
        return false;
    }
    int drawableWidth = 0, drawableHeight = 0;
    glDrawableSize(drawableWidth, drawableHeight);
    if (drawableWidth != region.width || drawableHeight != region.height) {
        std::fprintf(stderr, "morun: got a %dx%d drawable for a %dx%d frame\n", drawableWidth, drawableHeight,
                     region.width, region.height);
        return false;
    }
    demo.setDrawableSize(drawableWidth, drawableHeight);
    return true;
}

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
    errno = 0;
    if (writeWav(path, track, fps.sample(range.first, track.sampleRate), fps.sample(range.end, track.sampleRate))) {
        return path;
    }
    failure = path + ": " + std::strerror(errno != 0 ? errno : EIO);
    platform::removeFile(path);
    return {};
}

// Writes the track for the capture's range into --audio's file: a WAV
// written here, or encoded by ffmpeg from one (FLAC, a video format's sound). Its length in samples
// is the range's: from the sample nearest the first frame's time to the one
// nearest the end's (or the track's end). False after one line saying why.
bool writeTrack(const Options& options, const std::string& music, const std::string& ffmpeg) {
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

// Choosing the sink: PNG frames into the capture folder, or the video pipe
// to ffmpeg with the track (when it plays) as its sound. Null after one line
// saying why.
std::unique_ptr<FrameSink> chooseSink(const Options& options, const std::string& ffmpeg,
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

// What the frame loop did.
struct CaptureRun {
    WrittenFrames written;
    bool ok = true;     // every frame handed to the sink was taken
    int interrupt = 0;  // the interrupt that ended the run (0: none)
};

// The frame loop: draws frames up to range.end - 1 on the frame clock and
// hands the range's written ones to the sink, until the end, a failed
// write (said in one line) or an interrupt. On the 60 Hz grid the motion
// is advanced to the range's first frame without drawing the frames before
// it; stepped per frame, every frame from the first one is drawn.
CaptureRun captureFrames(Session& session, FrameSink& sink, const Options& options, const CaptureRange& range) {
    std::int64_t first = 0;
    timeline::Demo& demo = session.production().demo();
    if (demo.motion() == timeline::MotionMode::Grid && range.first > 0) {
        first = range.first;
        demo.advanceTo(static_cast<float>(frameTime(first, options.fps)));
    }
    Progress progress(first, range.end);
    auto clock = std::make_unique<FrameClock>(options.fps, range.end, first);
    FrameClock& frameClock = *clock;
    session.setClock(std::move(clock));
    CaptureRun run;
    // An interrupt during start-up ends the run before the first frame.
    run.interrupt = platform::interruptSignal();
    for (; run.interrupt == 0 && !frameClock.ended(); frameClock.advance()) {
        const std::int64_t k = frameClock.frame();
        pumpEvents();
        if (session.frameStep() < 0) break;
        if (frameWritten(options, range, k)) {
            if (!sink.take(k)) {
                // PNG frames are written behind the rendering: the failure may be an earlier frame's.
                progress.endLine();
                reportWriteFailure(sink, k);
                run.ok = false;
                break;
            }
            run.written.add(k);
        }
        progress.update(k, frameTime(k, options.fps), k + 1 == range.end);
        swapGlBuffers();
        // The frame drawn is handed on; an interrupt ends the run here.
        run.interrupt = platform::interruptSignal();
    }
    progress.endLine();
    return run;
}

// Completes the sink's work (the frame in flight, the encoder); whether
// everything was written. What could not be finished is said in one line,
// unless a failure was said before or nothing was written before an
// interrupt.
bool finishSink(FrameSink& sink, const CaptureRun& run) {
    const bool finished = sink.finish();
    if (!finished && run.ok && !(run.interrupt != 0 && run.written.count == 0)) sink.reportUnfinished();
    return run.ok && finished;
}

}  // namespace

int runCapture(const Options& options, timeline::Production& production) {
    const CaptureFormat& format = captureFormat(options);
    std::string ffmpeg;
    if (const int refused = checkTarget(options, production, ffmpeg)) return refused;
    if (!options.audioFile.empty() && !writeTrack(options, production.path(timeline::kTrackFileName), ffmpeg)) {
        return kExitCannotWrite;
    }
    if (!options.drawsFrames()) return 0;
    goHeadless();
    timeline::Demo& demo = production.demo();
    GlWindow window(demo.getWidth(), demo.getHeight(), hiddenWindowSettings());
    DrawnRegion region;
    if (!sizeCaptureWindow(window, demo, options, region)) return kExitNoFrames;
    if (format.target == CaptureTarget::Folder && !prepareCaptureFolder(options)) return kExitCannotWrite;

    // Start-up as the live run does it, without the device and the pauses;
    // frames need only the track's length, a video also takes its samples.
    Session session(production);
    session.startUp(format.track == TrackNeed::Samples ? StartMode::FramesAndSound : StartMode::Frames);
    const bool playable = session.trackPlayable();
    if (!playable && !session.endedWhileLoading()) {
        const std::string& why = session.trackProblem();
        std::fprintf(stderr, "morun: the track %s does not play (%s): one frame is drawn, as the live run does\n",
                     production.path(timeline::kTrackFileName).c_str(),
                     why.empty() ? "no sound in it" : why.c_str());
    }
    // Without a playable track the live run draws one frame and ends: so does
    // the capture.
    const CaptureRange range = captureRange(options, playable ? session.trackSeconds() : 0.0);
    std::unique_ptr<FrameSink> sink =
        chooseSink(options, ffmpeg, playable ? &session.samples() : nullptr, range, region);
    if (!sink) {
        production.dropTimeline();  // its textures go while the window's context is current
        return kExitCannotWrite;
    }

    const CaptureRun run = captureFrames(session, *sink, options, range);
    const bool ok = finishSink(*sink, run);
    sink.reset();
    production.dropTimeline();  // its textures go while the window's context is current
    window.close();
    if (format.target == CaptureTarget::File && !ok && run.interrupt == 0) {
        // An encoder that failed (a full disk) leaves a file without its
        // index: nothing is left that claims to be the video.
        platform::removeFile(options.videoFile);
        std::fprintf(stderr, "morun: removed the unfinished %s\n", options.videoFile.c_str());
    }
    if (run.interrupt != 0) {
        reportInterrupted(options, run.written, options.fps, ok);
        return platform::interruptExitCode(run.interrupt);
    }
    return ok ? 0 : kExitCannotWrite;
}

}  // namespace app
