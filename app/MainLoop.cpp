#include "app/MainLoop.h"

#include "app/GlWindow.h"
#include "app/LoadingBar.h"
#include "audio/MusicPlayer.h"
#include "platform/Gl.h"
#include "platform/Platform.h"
#include "timeline/Demo.h"
#include "timeline/ScriptLoader.h"

#include <SDL.h>

#include <cstdlib>

namespace app {
namespace {

constexpr int kEscapeKey = 27;
constexpr double kClockLead = 0.2;  // pictures run 0.2 s ahead of the track
constexpr unsigned kStartPauseMs = 1000;  // after the full bar, before the first frame
constexpr const char* kScriptFile = "script.xml";
constexpr const char* kMusicFile = "tevino.mp3";

bool gDemoInitialised = false;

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

    if (player.initDevice() != 0) {
        // No device: the first frame step finds no music and ends the run.
        gDemoInitialised = true;
        return -1;
    }
    player.createStream(music.c_str());  // a missing track also ends the run at the first frame

    drawLoadingBar(100.0f);
    platform::delayMs(kStartPauseMs);
    gDemoInitialised = true;
    return 1;
}

int frameStep() {
    audio::MusicPlayer& player = audio::musicPlayer();
    if (!player.isStarted()) {
        // The music starts with the first frame, not at the end of start-up.
        player.startPlayback();
        player.playStream();
    }
    const float t = static_cast<float>(player.getPosition() + kClockLead);
    if (theDemo->quitRequested()) return -1;
    theDemo->render(t);
    if (player.hasEnded()) return -1;  // the last picture is flushed but never shown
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
