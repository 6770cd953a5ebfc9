#include "app/MainLoop.h"

#include "app/GlWindow.h"
#include "app/LoadingBar.h"
#include "app/PlaybackClock.h"
#include "audio/MusicPlayer.h"
#include "platform/Gl.h"
#include "platform/Platform.h"
#include "timeline/Demo.h"
#include "timeline/ScriptLoader.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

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

void runLoop() {
    for (;;) {
        const EventResult event = pollOneEvent();
        if (event == EventResult::Quit) break;
        if (event == EventResult::Handled) continue;
        if (!gDemoInitialised) {
            startUp();
            continue;
        }
        if (windowActive && frameStep() < 0) break;
        if (keyDown[kEscapeKey]) break;
        swapGlBuffers();
    }
}

}  // namespace app
