#include "app/App.h"

#include "app/Capture.h"
#include "app/Check.h"
#include "app/GlWindow.h"
#include "app/MainLoop.h"
#include "app/Options.h"
#include "app/Presentation.h"
#include "app/Session.h"
#include "platform/Platform.h"
#include "timeline/Demo.h"
#include "timeline/ProductionFiles.h"
#include "timeline/Production.h"

#include <cstdio>
#include <string>

namespace app {
namespace {
constexpr int kColourBits = 32;
constexpr int kWindowScale = 2;  // a window of 2 x 640 x 480 where the display holds one

// The folder a run plays: --data DIR, else ./data or the bundled production.
// --check without a folder checks this one.
std::string playedFolder(const Options& options) {
    return options.dataGiven ? options.dataDir : platform::findDefaultDataDir(timeline::kScriptFileName);
}
}  // namespace

int run(int argc, char** argv) {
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
    platform::setVerboseDebug(options.verbose);
    platform::setDataDir(playedFolder(options).c_str());
    platform::debugPrintf("morun: reading the production from %s\n", platform::dataDir());
    if (options.capturing()) return runCapture(options);

    // Fullscreen unless told to open a window: at the desktop's own
    // resolution, or (--mode-switch) by switching the display to 640 x 480.
    const bool fullscreen = !options.windowed;
    WindowSettings settings;
    settings.vsync = options.vsync;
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
    if (!createGlWindow(kProductionTitle, width, height, kColourBits, fullscreen, settings)) {
        return 0;
    }
    Presentation presentation(options.lowRes);
    presentation.fit(false);
    LoopSettings loop;
    loop.presentation = &presentation;
    loop.authoring = options.dev;
    // The authoring mode builds its timeline through the rebuildable
    // production (seeks, reloads), without loading bars or pauses.
    static timeline::Production production;
    if (options.dev) {
        platform::setPausesEnabled(false);
        loop.startUp.load = [] { production.load(); };
        loop.hooks = productionHooks(production);
    }
    runLoop(programSession(), loop);
    killGlWindow();
    shutDown();
}

}  // namespace app
