#include "app/MainLoop.h"

#include "app/Capture.h"
#include "app/GlWindow.h"
#include "app/LoadingBar.h"
#include "app/PlaybackClock.h"
#include "app/Presentation.h"
#include "audio/MusicPlayer.h"
#include "platform/Gl.h"
#include "platform/Platform.h"
#include "timeline/Demo.h"
#include "timeline/ScriptLoader.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace app {
namespace {

constexpr int kEscapeKey = 27;
constexpr double kClockLead = 0.2;  // pictures run 0.2 s ahead of the track
constexpr unsigned kStartPauseMs = 1000;  // after the full bar, before the first frame
constexpr const char* kScriptFile = "script.xml";
constexpr const char* kMusicFile = "tevino.mp3";

bool gDemoInitialised = false;
// The pictures' time: the music, or a silent steady clock without a device.
std::unique_ptr<PlaybackClock> gClock = makeMusicClock();

// Without a sound device the production plays in silence for the length of
// the track, on the steady clock. False when the track does not decode.
bool startSilently(const std::string& music) {
    const char* reason = SDL_GetError();
    const std::string why = reason != nullptr && *reason != '\0' ? std::string(" (") + reason + ")" : "";
    double seconds = 0.0;
    const bool measured = measureTrack(music, seconds);
    audio::musicPlayer().createStream(music.c_str());  // takes the prefetch back; opens nothing without a device
    if (!measured) return false;
    std::fprintf(stderr, "morun: no sound device%s: playing in silence on the system clock\n", why.c_str());
    gClock = makeSteadyClock(seconds);
    return true;
}

void refitPicture() {
    int width = 0, height = 0;
    glDrawableSize(width, height);
    theDemo->setDrawableSize(width, height);
}

// Hooks for the tests of the live path, from the environment:
// MORUN_TEST_RESIZE=WxH resizes the window after the first frame, and
// MORUN_TEST_SCREENSHOT=FILE writes the whole drawable as a PNG once the
// pictures' clock has run 1 s (after the resize has been handled).
constexpr double kScreenshotAfter = 1.0;
constexpr const char* kResizeHook = "MORUN_TEST_RESIZE";
constexpr const char* kScreenshotHook = "MORUN_TEST_SCREENSHOT";

void runTestHooks(std::int64_t frame) {
    static bool shot = false;
    if (frame == 1) {
        const char* size = std::getenv(kResizeHook);
        int w = 0, h = 0;
        if (size != nullptr && std::sscanf(size, "%dx%d", &w, &h) == 2) resizeGlWindow(w, h);
    }
    const char* file = std::getenv(kScreenshotHook);
    if (file == nullptr || shot || gClock->seconds() < kScreenshotAfter) return;
    shot = true;
    int width = 0, height = 0;
    glDrawableSize(width, height);
    // Grey where the GL would leave a pixel unread: a drawable smaller than
    // SDL says can't pass for black bars.
    constexpr std::uint8_t kUnread = 0x7F;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, kUnread);
    std::vector<std::uint8_t> flipped(pixels.size());
    readBackTopDown(width, height, pixels.data(), flipped.data());
    if (!writePng(file, flipped.data(), width, height)) std::fprintf(stderr, "morun: cannot write %s\n", file);
}

}  // namespace

bool demoInitialised() { return gDemoInitialised; }

int startUp() {
    // The track decodes on a worker while the script and the assets load.
    const std::string music = platform::dataPath(kMusicFile);
    audio::MusicPlayer& player = audio::musicPlayer();
    player.prefetch(music.c_str());

    timeline::ScriptLoader loader;
    const std::string script = platform::dataPath(kScriptFile);
    loader.setFileName(script.c_str());
    loader.load();  // a missing or malformed script leaves the Demo empty

    const bool device = player.initDevice() == 0;
    if (device) {
        player.createStream(music.c_str());  // a missing track ends the run at the first frame
    } else if (!startSilently(music)) {
        // No device and no playable track: the first frame step ends the run.
        gDemoInitialised = true;
        return -1;
    }

    drawLoadingBar(100.0f);
    platform::delayMs(kStartPauseMs);
    gDemoInitialised = true;
    return device ? 1 : -1;
}

int frameStep() {
    // The music starts with the first frame, not at the end of start-up.
    if (!gClock->started()) gClock->start();
    const float t = static_cast<float>(gClock->seconds() + kClockLead);
    if (theDemo->quitRequested()) return -1;
    theDemo->render(t);
    if (gClock->ended()) return -1;  // the last picture is flushed but never shown
    glFlush();
    return 1;
}

void shutDown() {
    audio::musicPlayer().freeAudio();
    std::exit(0);
}

void runLoop(Presentation* presentation) {
    std::int64_t frames = 0;
    for (;;) {
        const EventResult event = pollOneEvent();
        if (event == EventResult::Quit) break;
        if (takeWindowResized()) {
            if (presentation != nullptr) presentation->fit(gDemoInitialised);
            else refitPicture();
        }
        if (event == EventResult::Handled) continue;
        if (!gDemoInitialised) {
            startUp();
            if (presentation != nullptr) presentation->fit(true);
            continue;
        }
        if (presentation != nullptr) presentation->beforeFrame();
        if (windowActive && frameStep() < 0) break;
        if (keyDown[kEscapeKey]) break;
        if (presentation != nullptr) presentation->afterFrame();
        runTestHooks(++frames);
        swapGlBuffers();
    }
}

}  // namespace app
