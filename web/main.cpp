// The WebAssembly program's entry and its loop: the same Session as the
// desktop's, one frame step per animation frame of the browser.
//
// The page (web/index.html) fetches the production into the folder /data of
// the in-memory file system, then runs main with its settings:
//   --seek-fps N                 the live run: the production loaded, the
//                                track decoded and handed to the page's sound
//                                (web/sound.js) before the user's click; a
//                                seek draws the frames a capture at N frames
//                                per second draws before its target
//   --frame K --fps N [--every M] the capture's frames 0..K at t = 0.2 + k / N,
//                                frame K left on the canvas; every M-th
//                                frame's pixels handed to the page. On the
//                                60 Hz grid only those frames are drawn, the
//                                motion advanced to each without drawing the
//                                ones between; stepped per frame, every one
// and calls the exported functions below: the canvas's size, play, pause,
// seek, replay, and the figures the tests read.
#include "app/Check.h"
#include "capture/Capture.h"
#include "app/FrameSchedule.h"
#include "app/GlWindow.h"
#include "app/LoadingBar.h"
#include "app/PlaybackClock.h"
#include "app/Session.h"
#include "platform/Gl.h"
#include "platform/Platform.h"
#include "scenes/SceneFactory.h"
#include "timeline/Demo.h"
#include "timeline/Production.h"
#include "timeline/ProductionFiles.h"

#include <emscripten.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kDataDir = "/data";
// The capture mode's frames drawn per animation frame of the browser.
constexpr int kFramesPerTurn = 4;
// A seek's frames drawn per animation frame (only the last one is seen).
constexpr int kSeekFramesPerTurn = 8;
// The frame rate a seek replays at unless the page gives one: the capture's.
constexpr int kDefaultSeekFps = 60;
constexpr float kFullBar = 100.0f;
// Read in pieces of this size when a packed file is unpacked.
constexpr unsigned kUnpackChunk = 1u << 16;
// zlib's window bits for a gzip stream (the largest window, gzip's header).
constexpr int kGzipWindowBits = 15 + 16;
// A packed file unpacks to at most this much: the most the production's
// readers take of a file (a stream that inflates beyond it is refused
// rather than held in memory).
constexpr std::size_t kMaxUnpackedBytes = std::size_t{64} << 20;

// The track as the page's sound plays it (web/sound.js): the position is
// the heard one, from the browser's audio clock.
class PageSoundClock : public app::AuthoringClock {
public:
    void start() override {
        started_ = true;
        EM_ASM({ Module.morunSound.play($0); }, target_);
    }
    bool started() const override { return started_; }
    double seconds() override {
        if (!started_) return target_;
        return EM_ASM_DOUBLE({ return Module.morunSound.position(); });
    }
    bool ended() override { return started_ && !paused() && seconds() >= length(); }
    void pause() override {
        if (started_) EM_ASM({ Module.morunSound.pause(); });
    }
    void resume() override {
        if (started_) EM_ASM({ Module.morunSound.resume(); });
    }
    bool paused() const override { return started_ && EM_ASM_INT({ return Module.morunSound.paused ? 1 : 0; }) != 0; }
    void seek(double seconds) override {
        target_ = std::clamp(seconds, 0.0, length());
        if (started_) EM_ASM({ Module.morunSound.seek($0); }, target_);
    }
    double length() const override { return EM_ASM_DOUBLE({ return Module.morunSound.length; }); }

private:
    bool started_ = false;
    double target_ = 0.0;  // where the first play starts
};

// The session's clock: the sound's, or, while a seek replays the frames
// before its target, the replay's frame clock.
class RunClock : public app::PlaybackClock {
public:
    explicit RunClock(app::PlaybackClock& use) : use_(&use) {}
    void use(app::PlaybackClock& clock) { use_ = &clock; }
    void start() override { use_->start(); }
    bool started() const override { return use_->started(); }
    double seconds() override { return use_->seconds(); }
    bool ended() override { return use_->ended(); }
    void restart() override { use_->restart(); }

private:
    app::PlaybackClock* use_;
};

enum class Phase {
    Loaded,     // waiting for the click
    FullBar,    // the full bar's second after the click
    Advancing,  // a seek draws the frames before its target
    Playing,
    Paused,
    Ended,
};

// The live run's state.
struct Live {
    Phase phase = Phase::Loaded;
    int seekFps = kDefaultSeekFps;
    double pauseUntil = 0.0;   // the full bar stays until then (ms, the page's clock)
    double startAt = 0.0;      // the position the click starts at (a link to a moment)
    PageSoundClock sound;
    RunClock* clock = nullptr;  // owned by the session
    // A seek: frames 0..target of the replay, then play on (or hold) there.
    std::unique_ptr<app::FrameClock> replay;
    std::int64_t replayTarget = 0;
    bool playAfter = true;
};

struct Run {
    bool frameMode = false;
    std::int64_t lastFrame = 0;
    int fps = 60;
    std::int64_t every = 0;         // hand every M-th frame to the page (0: none)
    app::FrameClock* frames = nullptr;  // the frame mode's clock (owned by the session)
    std::int64_t drawn = 0;
    Live live;
};

// Everything the page keeps between the browser's calls, in one record: the
// window (open from main on, for the loop), the production and its session
// (made by main, played by the loop), the run's settings and progress, and
// the text handed to the page. The loop and the exported functions reach it
// only through page().
struct Page {
    std::optional<app::GlWindow> window;
    timeline::Production production{kDataDir};
    app::Session session{production};
    Run run;
    std::string productionFiles;  // morun_web_production_files()
};

Page& page() {
    static Page p;
    return p;
}

Run& run() { return page().run; }

void refit(timeline::Demo& demo) {
    int width = 0, height = 0;
    app::glDrawableSize(width, height);
    demo.setDrawableSize(width, height);
}

// The canvas shows its alpha against the page: a finished frame is made
// opaque, as a window on the desktop shows it.
void makeOpaque() {
    GLboolean mask[4] = {};
    GLfloat clear[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    if (scissor) glEnable(GL_SCISSOR_TEST);
}

void tellPage(const char* what) {
    EM_ASM({ if (Module.morunEnded) Module.morunEnded(UTF8ToString($0)); }, what);
}

void finishFrameMode(const char* why) {
    emscripten_cancel_main_loop();
    tellPage(why);
}

// The frame's pixels, top row first, to the page (the frame mode, and a
// seek's target when the page asks for it).
void handFrame(std::int64_t k) {
    int width = 0, height = 0;
    app::glDrawableSize(width, height);
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
    std::vector<std::uint8_t> scratch(bytes), topDown(bytes);
    app::readBackTopDown(width, height, scratch.data(), topDown.data());
    EM_ASM({ if (Module.morunFrame) Module.morunFrame($0, HEAPU8.slice($1, $1 + $2), $3, $4); },
           static_cast<int>(k), topDown.data(), static_cast<int>(bytes), width, height);
}

// The next frame the frame mode shows from frame k on: k itself when every
// frame is drawn, else the next one handed to the page, or the last.
std::int64_t nextShownFrame(const Run& r, const timeline::Demo& demo, std::int64_t k) {
    if (demo.motion() != timeline::MotionMode::Grid) return k;
    const std::int64_t handed = r.every > 0 ? (k + r.every - 1) / r.every * r.every : r.lastFrame;
    return std::min(handed, r.lastFrame);
}

void frameModeTurn(app::Session& session) {
    Run& r = run();
    for (int i = 0; i < kFramesPerTurn; ++i) {
        const std::int64_t shown = nextShownFrame(r, session.demo(), r.frames->frame());
        if (shown > r.frames->frame()) {
            session.demo().advanceTo(static_cast<float>(app::frameTime(shown, r.fps)));
            while (r.frames->frame() < shown) r.frames->advance();
        }
        const std::int64_t k = r.frames->frame();
        if (session.frameStep() < 0) return finishFrameMode("end");
        ++r.drawn;
        if (r.every > 0 && k % r.every == 0) handFrame(k);
        if (k >= r.lastFrame) {
            makeOpaque();
            return finishFrameMode("frame");
        }
        r.frames->advance();
    }
}

// --- the live run's seeks

// Brings the timeline to track position `seconds` as a capture at the seek
// frame rate has it there: a fresh timeline, its motion advanced on the
// 60 Hz grid to the target without drawing the frames before it, then the
// target's frame drawn (stepped per frame, every frame of that capture from
// the first to the target's is drawn, a few per turn). The sound waits
// meanwhile and plays on from the target's exact time (when `play`), or
// holds there.
void beginSeek(app::Session& session, double seconds, bool play) {
    Live& live = run().live;
    live.sound.pause();
    const double length = live.sound.length();
    const auto last = static_cast<std::int64_t>(std::floor(length * live.seekFps));
    live.replayTarget = std::clamp<std::int64_t>(std::llround(seconds * live.seekFps), 0, std::max<std::int64_t>(0, last));
    session.production().rebuild();
    timeline::Demo& demo = session.demo();
    const bool grid = demo.motion() == timeline::MotionMode::Grid;
    if (grid) demo.advanceTo(static_cast<float>(app::frameTime(live.replayTarget, live.seekFps)));
    live.replay = std::make_unique<app::FrameClock>(live.seekFps, live.replayTarget + 1, grid ? live.replayTarget : 0);
    live.clock->use(*live.replay);
    live.playAfter = play;
    live.phase = Phase::Advancing;
    EM_ASM({ if (Module.morunSeeking) Module.morunSeeking(0); });
}

void advanceTurn(app::Session& session) {
    Live& live = run().live;
    for (int i = 0; i < kSeekFramesPerTurn; ++i) {
        const std::int64_t k = live.replay->frame();
        session.frameStep();
        if (k >= live.replayTarget) {
            makeOpaque();
            if (EM_ASM_INT({ return Module.morunWantsSeekFrame && Module.morunWantsSeekFrame() ? 1 : 0; }) != 0) handFrame(k);
            live.clock->use(live.sound);
            live.sound.seek(static_cast<double>(k) / live.seekFps);
            live.replay.reset();
            if (live.playAfter) {
                if (live.sound.started()) live.sound.resume();
                live.phase = Phase::Playing;
            } else {
                live.phase = Phase::Paused;
            }
            EM_ASM({ if (Module.morunSeeking) Module.morunSeeking(1); });
            return;
        }
        live.replay->advance();
    }
    EM_ASM({ if (Module.morunSeeking) Module.morunSeeking($0); },
           static_cast<double>(live.replay->frame()) / static_cast<double>(live.replayTarget + 1));
}

void liveTurn(app::Session& session) {
    Run& r = run();
    Live& live = r.live;
    switch (live.phase) {
        case Phase::Loaded:
        case Phase::Paused:
        case Phase::Ended:
            return;
        case Phase::FullBar:
            // The full bar stays a second, as on the desktop, without
            // blocking the page; a link to a moment then seeks there.
            if (emscripten_get_now() < live.pauseUntil) return;
            live.phase = Phase::Playing;
            if (live.startAt > 0.0) return beginSeek(session, live.startAt, true);
            break;
        case Phase::Advancing:
            return advanceTurn(session);
        case Phase::Playing:
            break;
    }
    const bool first = !session.clock().started();
    const int result = session.frameStep();
    if (first) EM_ASM({ if (Module.morunPlaying) Module.morunPlaying(); });
    if (result < 0) {
        live.phase = Phase::Ended;
        tellPage("end");
        return;
    }
    ++r.drawn;
    makeOpaque();
    EM_ASM({ if (Module.morunDrew) Module.morunDrew($0); }, static_cast<double>(session.pictureTime()));
}

// One animation frame of the browser for the page's session (the loop's argument).
void turn(void* arg) {
    Page& p = *static_cast<Page*>(arg);
    for (;;) {
        const app::EventResult event = app::pollOneEvent();
        if (event == app::EventResult::None) break;
        if (event == app::EventResult::Quit) {
            emscripten_cancel_main_loop();
            return tellPage("quit");
        }
    }
    if (app::takeWindowResized()) refit(p.session.demo());
    if (p.run.frameMode) frameModeTurn(p.session);
    else liveTurn(p.session);
}

bool readSettings(int argc, char** argv, Run& r) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--frame" && hasValue) {
            r.frameMode = true;
            r.lastFrame = std::strtoll(argv[++i], nullptr, 10);
        } else if (arg == "--fps" && hasValue) {
            r.fps = std::atoi(argv[++i]);
        } else if (arg == "--every" && hasValue) {
            r.every = std::strtoll(argv[++i], nullptr, 10);
        } else if (arg == "--seek-fps" && hasValue) {
            r.live.seekFps = std::atoi(argv[++i]);
        } else {
            return false;
        }
    }
    return r.fps > 0 && r.live.seekFps > 0 && r.lastFrame >= 0 && r.every >= 0;
}

// The decoded track to the page's sound (web/sound.js), before the click.
void handTrack(const audio::PcmTrack& track) {
    EM_ASM({ Module.morunSound.load(HEAP16.subarray($0 >> 1, ($0 >> 1) + $1 * $2), $1, $2, $3); },
           track.samples.data(), static_cast<int>(track.frameCount()), track.channels, track.sampleRate);
}

}  // namespace

extern "C" {

// The files a production may hold, one name a line: the script, the track
// and every file a scene type can read. The page fetches each it finds.
EMSCRIPTEN_KEEPALIVE const char* morun_web_production_files() {
    std::string& names = page().productionFiles;
    names = std::string(timeline::kScriptFileName) + "\n" + timeline::kTrackFileName + "\n";
    for (const scenes::SceneTypeInfo& type : scenes::sceneTypes()) {
        for (const scenes::SceneAssetInfo& asset : type.assets) {
            const std::string line = std::string(asset.file) + "\n";
            if (names.find(line) == std::string::npos) names += line;
        }
    }
    return names.c_str();
}

// Unpacks the gzip file `packed` into `out` (a file the page downloaded
// compressed) and removes `packed`. 1, or 0 when it does not unpack (then
// `out` is not made: the production reads it as missing).
EMSCRIPTEN_KEEPALIVE int morun_web_unpack(const char* packed, const char* out) {
    std::vector<unsigned char> in;
    if (std::FILE* file = std::fopen(packed, "rb")) {
        std::vector<unsigned char> chunk(kUnpackChunk);
        std::size_t got = 0;
        while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) in.insert(in.end(), chunk.begin(), chunk.begin() + got);
        std::fclose(file);
    }
    std::remove(packed);
    z_stream stream = {};
    if (in.empty() || inflateInit2(&stream, kGzipWindowBits) != Z_OK) return 0;
    std::vector<unsigned char> bytes;
    std::vector<unsigned char> chunk(kUnpackChunk);
    stream.next_in = in.data();
    stream.avail_in = static_cast<uInt>(in.size());
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = chunk.data();
        stream.avail_out = kUnpackChunk;
        status = inflate(&stream, Z_NO_FLUSH);
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + (kUnpackChunk - stream.avail_out));
        if (bytes.size() > kMaxUnpackedBytes) break;
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) return 0;
    std::FILE* file = std::fopen(out, "wb");
    if (file == nullptr) return 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written ? 1 : 0;
}

// The canvas's new size in pixels (the page keeps it 4:3). A new size
// clears the canvas: a run that holds draws its picture again.
EMSCRIPTEN_KEEPALIVE void morun_web_resize(int width, int height) {
    app::resizeGlWindow(width, height);
    app::Session& session = page().session;
    refit(session.demo());
    if (run().frameMode) return;
    const Phase phase = run().live.phase;
    if (phase == Phase::Loaded || phase == Phase::FullBar) {
        app::drawLoadingBar(page().session.demo(), kFullBar);
    } else if (phase == Phase::Paused) {
        session.frameStep();
    }
    makeOpaque();
}

// The click: the full bar's second, then the production from track
// position `seconds` (0, or a link's moment).
EMSCRIPTEN_KEEPALIVE void morun_web_play(double seconds) {
    Live& live = run().live;
    if (live.phase != Phase::Loaded) return;
    app::drawLoadingBar(page().session.demo(), kFullBar);
    live.startAt = std::max(0.0, seconds);
    live.pauseUntil = emscripten_get_now() + app::kStartPauseMs;
    live.phase = Phase::FullBar;
}

// Pause (1) and play on (0); a pause during a seek holds at its target.
EMSCRIPTEN_KEEPALIVE void morun_web_pause(int pause) {
    Live& live = run().live;
    if (live.phase == Phase::Advancing) {
        live.playAfter = pause == 0;
    } else if (pause != 0 && live.phase == Phase::Playing) {
        live.sound.pause();
        live.phase = Phase::Paused;
    } else if (pause == 0 && live.phase == Phase::Paused) {
        if (live.sound.started()) live.sound.resume();
        live.phase = Phase::Playing;
    }
}

// A seek to track position `seconds` (playing on, or held when paused).
EMSCRIPTEN_KEEPALIVE void morun_web_seek(double seconds) {
    Live& live = run().live;
    switch (live.phase) {
        case Phase::Playing: return beginSeek(page().session, seconds, true);
        case Phase::Paused: return beginSeek(page().session, seconds, false);
        case Phase::Advancing: return beginSeek(page().session, seconds, live.playAfter);
        case Phase::Ended: return beginSeek(page().session, seconds, false);
        case Phase::FullBar: live.startAt = std::max(0.0, seconds); return;
        case Phase::Loaded: return;
    }
}

// The end screen's replay: a fresh timeline from the track's start.
EMSCRIPTEN_KEEPALIVE void morun_web_replay() {
    if (run().live.phase == Phase::Ended) beginSeek(page().session, 0.0, true);
}

// The track's position now (the heard one; a seek's target while it
// advances), and its length.
EMSCRIPTEN_KEEPALIVE double morun_web_position() {
    const Live& live = run().live;
    if (live.phase == Phase::Advancing) return static_cast<double>(live.replayTarget) / live.seekFps;
    return run().live.sound.seconds();
}

// The pictures' t, and the frames drawn so far (for the tests' figures).
EMSCRIPTEN_KEEPALIVE double morun_web_picture_time() { return page().session.pictureTime(); }
EMSCRIPTEN_KEEPALIVE double morun_web_frames_drawn() { return static_cast<double>(run().drawn); }

}  // extern "C"

int main(int argc, char** argv) {
    Page& p = page();
    Run& r = p.run;
    if (!readSettings(argc, argv, r)) {
        std::fprintf(stderr, "morun: bad settings from the page\n");
        return 2;
    }
    // The production's findings, as --check prints them, for the page's
    // note; it then plays as the desktop plays it, with the same fallbacks.
    app::runCheck(kDataDir);
    // The frame mode is a capture: its frames draw every grid frame they
    // pass at which a trail copies.
    if (r.frameMode) p.production.setCopyCatchUp(timeline::CopyCatchUp::Every);
    // No blocking pauses on the browser's thread: the full bar's second is
    // waited for by the loop instead.
    platform::setPausesEnabled(false);
    const int width = EM_ASM_INT({ return Module.morunCanvasWidth(); });
    const int height = EM_ASM_INT({ return Module.morunCanvasHeight(); });
    // Not resizable for SDL: the page keeps the canvas 4:3 and tells the
    // program its size (morun_web_resize).
    // The window stays for the page's loop after main returns.
    p.window.emplace(width, height);
    if (!p.window->isOpen()) {
        tellPage("nogl");
        return 1;
    }
    refit(p.session.demo());
    app::Session& session = p.session;
    if (r.frameMode) {
        session.startUp(app::StartMode::Frames);
        auto clock = std::make_unique<app::FrameClock>(r.fps, r.lastFrame + 1);
        r.frames = clock.get();
        session.setClock(std::move(clock));
        makeOpaque();
        emscripten_set_main_loop_arg(turn, &p, 0, false);
        return 0;
    }
    // The live run: everything but the full bar's second before the click.
    if (session.startUp(app::StartMode::FramesAndSound) < 0) {
        tellPage("track");
        return 1;
    }
    handTrack(session.samples());
    auto clock = std::make_unique<RunClock>(r.live.sound);
    r.live.clock = clock.get();
    session.setClock(std::move(clock));
    makeOpaque();
    EM_ASM({ if (Module.morunReady) Module.morunReady($0); }, session.trackSeconds());
    emscripten_set_main_loop_arg(turn, &p, 0, false);
    return 0;
}
