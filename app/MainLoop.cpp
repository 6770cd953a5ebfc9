#include "app/MainLoop.h"

#include "capture/Capture.h"
#include "app/FrameStats.h"
#include "app/GlWindow.h"
#include "app/Presentation.h"
#include "app/Session.h"
#include "audio/MusicPlayer.h"
#include "platform/Gl.h"
#include "platform/Platform.h"
#include "platform/System.h"
#include "timeline/Demo.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace app {
namespace {

// While the authoring mode is paused the loop waits this long for an event
// instead of drawing the same picture again.
constexpr int kPausedWaitMs = 10;

void refitPicture(timeline::Demo& demo) {
    int width = 0, height = 0;
    glDrawableSize(width, height);
    demo.setDrawableSize(width, height);
}

// The test hooks' screenshot: after 1 s of the pictures' clock.
constexpr double kScreenshotAfter = 1.0;

// Runs the hooks due after the frame-th frame; `shot` says whether the
// screenshot was written.
void runTestHooks(const LoopTestHooks& hooks, Session& session, std::int64_t frame, bool& shot) {
    if (frame == 1 && hooks.resizeWidth > 0 && hooks.resizeHeight > 0) {
        resizeGlWindow(hooks.resizeWidth, hooks.resizeHeight);
    }
    if (hooks.screenshot.empty() || shot || session.clock().seconds() < kScreenshotAfter) return;
    shot = true;
    int width = 0, height = 0;
    glDrawableSize(width, height);
    // Grey where the GL would leave a pixel unread: a drawable smaller than
    // SDL says can't pass for black bars.
    constexpr std::uint8_t kUnread = 0x7F;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, kUnread);
    std::vector<std::uint8_t> flipped(pixels.size());
    readBackTopDown(width, height, pixels.data(), flipped.data());
    if (!writePng(hooks.screenshot, flipped.data(), width, height)) {
        std::fprintf(stderr, "morun: cannot write %s\n", hooks.screenshot.c_str());
    }
}

// The GL textures in use: the names below a fresh one that name a texture.
int texturesInUse() {
    GLuint probe = 0;
    glGenTextures(1, &probe);
    int count = 0;
    for (GLuint name = 1; name < probe; ++name) count += glIsTexture(name) == GL_TRUE ? 1 : 0;
    glDeleteTextures(1, &probe);
    return count;
}

// --loop --verbose: what the process holds as the production starts again,
// which stays the same however many times it does.
void reportRestart(long restarts) {
    if (!platform::verbose()) return;
    const platform::ProcessResources held = platform::processResources();
    constexpr double kMegabyte = 1024.0 * 1024.0;
    std::fprintf(stderr,
                 "morun: loop %ld: resident %.1f MB, heap %.3f MB, %d open files, %d threads, %d GL textures\n",
                 restarts + 1, static_cast<double>(held.residentBytes) / kMegabyte,
                 static_cast<double>(held.heapBytes) / kMegabyte, held.openFiles, held.threads, texturesInUse());
}

}  // namespace

LoopTestHooks loopTestHooks(const char* resize, const char* screenshot) {
    LoopTestHooks hooks;
    int width = 0, height = 0;
    if (resize != nullptr && std::sscanf(resize, "%dx%d", &width, &height) == 2) {
        hooks.resizeWidth = width;
        hooks.resizeHeight = height;
    }
    if (screenshot != nullptr) hooks.screenshot = screenshot;
    return hooks;
}

void shutDown(const Session& session) {
    const int interrupt = platform::interruptSignal();
    const int code = interrupt != 0 ? platform::interruptExitCode(interrupt) : 0;
    if (session.endedWhileLoading()) {
        // Nothing was opened to close, and the worker still reading the
        // track (seconds for a long one) ends with the process instead of
        // being waited for.
        std::fflush(nullptr);
        std::_Exit(code);
    }
    audio::musicPlayer().freeAudio();
    std::exit(code);
}

std::int64_t runLoop(Session& session, const LoopSettings& settings) {
    Presentation* presentation = settings.presentation;
    const std::function<double()> now = settings.now ? settings.now : platform::monotonicSeconds;
    std::unique_ptr<Authoring> ownAuthoring;
    Authoring* authoring = settings.authoring ? settings.authoringState : nullptr;
    auto startAuthoring = [&]() {
        if (!settings.authoring || authoring != nullptr) return;
        // Without a track to play there is no authoring clock: the first
        // frame ends the run, as it does live.
        auto* clock = dynamic_cast<AuthoringClock*>(&session.clock());
        if (clock == nullptr) return;
        ownAuthoring = std::make_unique<Authoring>(session, *clock, settings.hooks);
        authoring = ownAuthoring.get();
    };
    if (session.started()) startAuthoring();
    clearEndRequests();
    std::int64_t frames = 0;
    std::int64_t turns = 0;
    bool shot = false;  // the test hooks' screenshot
    // Where the picture is shown: the strip goes over it.
    auto shownPicture = [&]() -> const gfx::Picture& {
        return presentation != nullptr && presentation->scalingUp() ? presentation->output() : session.demo().picture();
    };
    for (;;) {
        const EventResult event = pollOneEvent();
        if (event == EventResult::Quit) break;
        if (takeWindowResized()) {
            if (authoring != nullptr) authoring->requestRedraw();
            if (presentation != nullptr) presentation->fit(session.demo(), session.started());
            else refitPicture(session.demo());
        }
        if (event == EventResult::Handled) continue;
        if (settings.turnLimit >= 0 && turns++ >= settings.turnLimit) break;
        if (!session.started()) {
            session.startUp(settings.authoring ? StartMode::Authoring : StartMode::Live, settings.startUp);
            // Asked to end while loading: the track never starts.
            if (endRequested()) break;
            if (presentation != nullptr) presentation->fit(session.demo(), true);
            startAuthoring();
            continue;
        }
        if (authoring != nullptr) {
            for (KeyPress press; takeKeyPress(press);) authoring->handleKey(press);
            for (MouseInput input; takeMouseInput(input);) authoring->handleMouse(input, shownPicture());
            if (endRequested()) break;
            authoring->beforeFrame(now());
            // Paused, the last picture stays on screen until something changes.
            if (authoring->holding() && !authoring->takeRedraw()) {
                const std::string line = authoring->whileHolding(now());
                if (!line.empty()) std::fprintf(stderr, "morun: %s\n", line.c_str());
                SDL_WaitEventTimeout(nullptr, kPausedWaitMs);
                continue;
            }
        }
        const double frameStart = now();
        if (settings.forecast != nullptr) session.setDisplayLead(settings.forecast->lead());
        if (presentation != nullptr) presentation->beforeFrame(session.demo());
        if (glWindowActive() && session.frameStep() < 0) {
            if (!settings.restartAtEnd || !session.clock().ended() || endRequested()) break;
            if (session.restart(settings.startUp) < 0) break;
            reportRestart(session.restarts());
            continue;
        }
        if (endRequested()) break;
        if (presentation != nullptr) presentation->afterFrame(session.demo());
        if (authoring != nullptr) {
            // Over the frame, never in it: a capture or a low-resolution
            // copy has already taken the picture.
            authoring->drawOverlay(shownPicture());
            const std::string line = authoring->afterFrame(now());
            if (!line.empty()) std::fprintf(stderr, "morun: %s\n", line.c_str());
        }
        runTestHooks(settings.test, session, ++frames, shot);
        swapGlBuffers();
        const double frameEnd = now();
        if (settings.forecast != nullptr) settings.forecast->add(frameStart, frameEnd);
        if (settings.frameStats != nullptr) {
            for (const std::string& line : settings.frameStats->afterFrame(frameEnd)) {
                std::fprintf(stderr, "morun: %s\n", line.c_str());
            }
        }
    }
    return frames;
}

}  // namespace app
