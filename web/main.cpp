// The WebAssembly program's entry and its loop: the same Session as the
// desktop's, one frame step per animation frame of the browser.
//
// The page (web/index.html) fetches the production into the folder /data of
// the in-memory file system, then runs main with its settings:
//   (none)                       the live run: the track's clock, the sound
//   --frame K --fps N [--every M] the capture's frames 0..K at t = 0.2 + k / N,
//                                frame K left on the canvas; every M-th
//                                frame's pixels handed to the page. On the
//                                60 Hz grid only those frames are drawn, the
//                                motion advanced to each without drawing the
//                                ones between; stepped per frame, every one
// and calls the exported functions below for the canvas's size and the
// figures the tests read.
#include "app/Check.h"
#include "app/Capture.h"
#include "app/FrameSchedule.h"
#include "app/GlWindow.h"
#include "app/LoadingBar.h"
#include "app/Session.h"
#include "audio/MusicPlayer.h"
#include "platform/Gl.h"
#include "platform/Platform.h"
#include "scenes/SceneFactory.h"
#include "timeline/Demo.h"
#include "timeline/Production.h"
#include "timeline/ProductionFiles.h"

#include <emscripten.h>

#include <algorithm>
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

struct Run {
    bool frameMode = false;
    std::int64_t lastFrame = 0;
    int fps = 60;
    std::int64_t every = 0;         // hand every M-th frame to the page (0: none)
    app::FrameClock* frames = nullptr;  // the frame mode's clock (owned by the session)
    double pauseUntil = 0.0;         // the full bar stays until then (ms, the page's clock)
    std::int64_t drawn = 0;
    bool ended = false;
};

Run& run() {
    static Run r;
    return r;
}

void refit() {
    int width = 0, height = 0;
    app::glDrawableSize(width, height);
    theDemo->setDrawableSize(width, height);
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

void finish(const char* why) {
    Run& r = run();
    r.ended = true;
    emscripten_cancel_main_loop();
    audio::musicPlayer().freeAudio();
    EM_ASM({ if (Module.morunEnded) Module.morunEnded(UTF8ToString($0)); }, why);
}

// The frame's pixels, top row first, to the page (frame mode).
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
std::int64_t nextShownFrame(const Run& r, std::int64_t k) {
    if (theDemo->motion() != timeline::MotionMode::Grid) return k;
    const std::int64_t handed = r.every > 0 ? (k + r.every - 1) / r.every * r.every : r.lastFrame;
    return std::min(handed, r.lastFrame);
}

void frameModeTurn() {
    Run& r = run();
    app::Session& session = app::programSession();
    for (int i = 0; i < kFramesPerTurn; ++i) {
        const std::int64_t shown = nextShownFrame(r, r.frames->frame());
        if (shown > r.frames->frame()) {
            theDemo->advanceTo(static_cast<float>(app::frameTime(shown, r.fps)));
            while (r.frames->frame() < shown) r.frames->advance();
        }
        const std::int64_t k = r.frames->frame();
        if (session.frameStep() < 0) return finish("end");
        ++r.drawn;
        if (r.every > 0 && k % r.every == 0) handFrame(k);
        if (k >= r.lastFrame) {
            makeOpaque();
            return finish("frame");
        }
        r.frames->advance();
    }
}

void liveTurn() {
    Run& r = run();
    app::Session& session = app::programSession();
    // The full bar stays a second, as on the desktop, without blocking the page.
    if (emscripten_get_now() < r.pauseUntil) return;
    const bool first = !session.clock().started();
    const int result = session.frameStep();
    if (first) EM_ASM({ if (Module.morunPlaying) Module.morunPlaying(); });
    if (result < 0) return finish("end");
    ++r.drawn;
    makeOpaque();
}

void turn() {
    for (;;) {
        const app::EventResult event = app::pollOneEvent();
        if (event == app::EventResult::None) break;
        if (event == app::EventResult::Quit) return finish("quit");
    }
    if (app::takeWindowResized()) refit();
    if (run().frameMode) frameModeTurn();
    else liveTurn();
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
        } else {
            return false;
        }
    }
    return r.fps > 0 && r.lastFrame >= 0 && r.every >= 0;
}

}  // namespace

extern "C" {

// The files a production may hold, one name a line: the script, the track
// and every file a scene type can read. The page fetches each it finds.
EMSCRIPTEN_KEEPALIVE const char* morun_web_production_files() {
    static std::string names;
    names = std::string(timeline::kScriptFileName) + "\n" + timeline::kTrackFileName + "\n";
    for (const scenes::SceneTypeInfo& type : scenes::sceneTypes()) {
        for (const scenes::SceneAssetInfo& asset : type.assets) {
            const std::string line = std::string(asset.file) + "\n";
            if (names.find(line) == std::string::npos) names += line;
        }
    }
    return names.c_str();
}

// The canvas's new size in pixels (the page keeps it 4:3).
EMSCRIPTEN_KEEPALIVE void morun_web_resize(int width, int height) {
    app::resizeGlWindow(width, height);
    refit();
}

// The pictures' t, and the frames drawn so far (for the tests' figures).
EMSCRIPTEN_KEEPALIVE double morun_web_picture_time() { return app::programSession().pictureTime(); }
EMSCRIPTEN_KEEPALIVE double morun_web_frames_drawn() { return static_cast<double>(run().drawn); }

}  // extern "C"

int main(int argc, char** argv) {
    Run& r = run();
    if (!readSettings(argc, argv, r)) {
        std::fprintf(stderr, "morun: bad settings from the page\n");
        return 2;
    }
    // The production's problems, as --check finds them: the page shows the
    // first error and nothing is played.
    if (app::runCheck(kDataDir) != 0) {
        EM_ASM({ if (Module.morunEnded) Module.morunEnded("check"); });
        return 1;
    }
    app::programProduction().setFolder(kDataDir);
    // The frame mode is a capture: its frames draw every grid frame they
    // pass at which a trail copies.
    if (r.frameMode) app::programProduction().setCopyCatchUp(timeline::CopyCatchUp::Every);
    // No blocking pauses on the browser's thread: the full bar's second is
    // waited for by the loop instead.
    platform::setPausesEnabled(false);
    const int width = EM_ASM_INT({ return Module.morunCanvasWidth(); });
    const int height = EM_ASM_INT({ return Module.morunCanvasHeight(); });
    // Not resizable for SDL: the page keeps the canvas 4:3 and tells the
    // program its size (morun_web_resize).
    // The window stays for the page's loop after main returns.
    static const app::GlWindow window(width, height);
    if (!window.isOpen()) return 1;
    refit();
    app::Session& session = app::programSession();
    session.startUp(app::StartMode::Live);
    if (r.frameMode) {
        auto clock = std::make_unique<app::FrameClock>(r.fps, r.lastFrame + 1);
        r.frames = clock.get();
        session.setClock(std::move(clock));
    } else {
        r.pauseUntil = emscripten_get_now() + app::kStartPauseMs;
    }
    makeOpaque();
    emscripten_set_main_loop(turn, 0, false);
    return 0;
}
