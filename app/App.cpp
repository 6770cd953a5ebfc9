#include "app/App.h"

#include "app/Capture.h"
#include "app/Check.h"
#include "app/FrameStats.h"
#include "app/GlWindow.h"
#include "app/MainLoop.h"
#include "app/Options.h"
#include "app/Presentation.h"
#include "app/Session.h"
#include "platform/Gl.h"
#include "platform/Platform.h"
#include "platform/System.h"
#include "timeline/Demo.h"
#include "timeline/ProductionFiles.h"
#include "timeline/Production.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace app {
namespace {
constexpr int kWindowScale = 2;  // a window of 2 x 640 x 480 where the display holds one

// The folder a run plays: --data DIR, else ./data or the bundled production.
// --check without a folder checks this one.
std::string playedFolder(const Options& options) {
    return options.dataGiven ? options.dataDir : platform::findDefaultDataDir(timeline::kScriptFileName);
}

// A --data folder that is not there ends the run before anything is shown.
bool dataFolderUsable(const std::string& dir) {
    errno = 0;
    switch (platform::pathKind(dir)) {
        case platform::PathKind::Directory: return true;
        case platform::PathKind::Missing:
            // Not there, or the system cannot reach it (a name too long, no rights).
            if (errno != 0 && errno != ENOENT && errno != ENOTDIR) {
                std::fprintf(stderr, "morun: the production folder %s cannot be reached: %s\n", dir.c_str(),
                             std::strerror(errno));
                return false;
            }
            std::fprintf(stderr, "morun: the production folder %s does not exist\n", dir.c_str());
            return false;
        default: std::fprintf(stderr, "morun: the production folder %s is not a folder\n", dir.c_str()); return false;
    }
}

// --verbose: the GL and the sizes the picture is drawn at.
void reportWindow() {
    if (!platform::verbose()) return;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    std::fprintf(stderr, "morun: GL renderer %s, version %s\n", renderer != nullptr ? renderer : "?",
                 version != nullptr ? version : "?");
    const gfx::Picture& picture = theDemo->picture();
    std::fprintf(stderr, "morun: drawable %dx%d, picture %dx%d at (%d, %d)\n", picture.drawableWidth(),
                 picture.drawableHeight(), picture.width(), picture.height(), picture.x(), picture.y());
}

// The display's refresh rate (0 when it does not say).
double refreshRate() {
    SDL_DisplayMode mode;
    return SDL_GetCurrentDisplayMode(0, &mode) == 0 ? mode.refresh_rate : 0.0;
}

// The live run in its window, which is closed (the display given back)
// before it returns; false when the window did not open (reported).
bool runLive(const Options& options, timeline::Production& production, const LoopTestHooks& testHooks) {
    // Fullscreen unless told to open a window: at the desktop's own
    // resolution, or (--mode-switch) by switching the display to 640 x 480.
    WindowSettings settings;
    settings.vsync = options.vsync;
    settings.fullscreen = !options.windowed;
    settings.desktopFullscreen = !options.modeSwitch;
    settings.resizable = options.windowed;
    int width = theDemo->getWidth();
    int height = theDemo->getHeight();
    int displayWidth = 0, displayHeight = 0;
    if (options.windowed && usableDisplaySize(displayWidth, displayHeight) &&
        displayWidth >= kWindowScale * width && displayHeight >= kWindowScale * height) {
        width *= kWindowScale;
        height *= kWindowScale;
    }
    const GlWindow window(width, height, settings);
    if (!window.isOpen()) return false;
    Presentation presentation(options.lowRes);
    presentation.fit(false);
    reportWindow();
    FrameStats frameStats(refreshRate(), options.verbose, !options.lowRes);
    LoopSettings loop;
    loop.presentation = &presentation;
    loop.frameStats = &frameStats;
    loop.authoring = options.dev;
    loop.test = testHooks;
    // The authoring mode rebuilds the production's timeline (seeks,
    // reloads), without loading bars or pauses.
    if (options.dev) {
        platform::setPausesEnabled(false);
        loop.hooks = productionHooks(production);
    }
    runLoop(programSession(), loop);
    return true;
}
}  // namespace

int run(int argc, char** argv, const LoopTestHooks& testHooks) {
    Options options;
    switch (parseOptions(argc, argv, options)) {
        case ParseResult::ExitOk: return 0;
        case ParseResult::ExitUsage: return 2;
        case ParseResult::Run: break;
    }
    if (options.check) return runCheck(options.checkDir.empty() ? playedFolder(options) : options.checkDir);
    if (theDemo == nullptr) {
        std::fprintf(stderr, "morun: out of memory\n");
        return 1;
    }
    platform::setVerboseDebug(options.debugOutput);
    platform::setVerbose(options.verbose);
    if (options.dataGiven && !dataFolderUsable(options.dataDir)) return 1;
    timeline::Production& production = programProduction();
    production.setFolder(playedFolder(options));
    if (platform::verbose()) {
        std::fprintf(stderr, "morun: reading the production from %s\n", production.folder().c_str());
    }
    // Ctrl-C, SIGTERM and SIGHUP end the run in order: the display
    // restored, a capture's frames kept.
    platform::catchInterrupts();
    if (options.capturing()) return runCapture(options);
    if (!runLive(options, production, testHooks)) return 0;
    shutDown();
}

}  // namespace app
