#include "app/CaptureRun.h"

#include "app/FrameSchedule.h"
#include "app/GlWindow.h"
#include "app/Options.h"
#include "app/Session.h"
#include "capture/Capture.h"
#include "capture/CaptureFormat.h"
#include "capture/CapturePlan.h"
#include "capture/FrameSink.h"
#include "gfx/Picture.h"
#include "platform/Gl.h"
#include "platform/Platform.h"
#include "platform/System.h"
#include "timeline/Demo.h"
#include "timeline/Production.h"
#include "timeline/ProductionFiles.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace app {
namespace {

// The exit code when the GL cannot draw the frames asked for.
constexpr int kExitNoFrames = 1;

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
// it but the last third of a second of a trail's copies; a part of a split
// capture then goes on to its slice as the whole capture draws up to it,
// every copy made on the way (its frames are the whole capture's, byte for
// byte). Stepped per frame, every frame from the first one is drawn.
CaptureRun captureFrames(Session& session, FrameSink& sink, const Options& options, const CaptureRange& range) {
    std::int64_t first = 0;
    timeline::Demo& demo = session.production().demo();
    if (demo.motion() == timeline::MotionMode::Grid && range.first > 0) {
        first = range.first;
        const auto at = [&](std::int64_t k) { return static_cast<float>(frameTime(k, options.fps)); };
        demo.advanceTo(at(range.origin), timeline::CopyReplay::LastThird);
        demo.advanceTo(at(first), timeline::CopyReplay::All, {range.origin, at});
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

    // Frames draw every grid frame they pass at which a trail copies.
    production.setCopyCatchUp(timeline::CopyCatchUp::Every);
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
