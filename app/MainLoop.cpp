#include "app/MainLoop.h"

#include "app/GlWindow.h"
#include "app/LoadingBar.h"
#include "platform/Gl.h"
#include "platform/Platform.h"
#include "timeline/Demo.h"
#include "timeline/ScriptLoader.h"

#include <SDL.h>

#include <cstdlib>

namespace app {
namespace {

constexpr int kEscapeKey = 27;
constexpr float kClockLead = 0.2f;        // pictures run 0.2 s ahead of the track
constexpr unsigned kStartPauseMs = 1000;  // after the full bar, before the first frame
constexpr const char* kScriptFile = "script.xml";

bool gDemoInitialised = false;

}  // namespace

bool demoInitialised() { return gDemoInitialised; }

int startUp() {
    timeline::ScriptLoader loader;
    const std::string script = platform::dataPath(kScriptFile);
    loader.setFileName(script.c_str());
    loader.load();  // a missing or malformed script leaves the Demo empty

    drawLoadingBar(100.0f);
    platform::delayMs(kStartPauseMs);
    gDemoInitialised = true;
    return 1;
}

int frameStep() {
    const float position = 0.0f;
    const float t = position + kClockLead;
    if (theDemo->quitRequested()) return -1;
    theDemo->render(t);
    // Without a playing track the run ends after this one frame.
    const bool ended = true;
    if (ended) return -1;
    glFlush();
    return 1;
}

void shutDown() {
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
