#include "app/App.h"

#include "app/Capture.h"
#include "app/GlWindow.h"
#include "app/MainLoop.h"
#include "app/Options.h"
#include "platform/Platform.h"
#include "timeline/Demo.h"

#include <cstdio>

namespace app {
namespace {
constexpr const char* kTitle = "morun | nurom";
constexpr int kColourBits = 32;
}  // namespace

int run(int argc, char** argv) {
    Options options;
    switch (parseOptions(argc, argv, options)) {
        case ParseResult::ExitOk: return 0;
        case ParseResult::ExitUsage: return 2;
        case ParseResult::Run: break;
    }
    if (theDemo == nullptr) {
        std::fprintf(stderr, "morun: out of memory\n");
        return 1;
    }
    platform::setVerboseDebug(options.verbose);
    platform::setDataDir(options.dataGiven ? options.dataDir.c_str() : platform::findDefaultDataDir().c_str());
    platform::debugPrintf("morun: reading the production from %s\n", platform::dataDir());
    if (options.capturing()) return runCapture(options);

    theDemo->setTitle(kTitle);
    // The program always asks for fullscreen unless told to open a window.
    theDemo->setFullscreen(!options.windowed);
    WindowSettings settings;
    settings.vsync = options.vsync;
    if (!createGlWindow(theDemo->getTitle(), theDemo->getWidth(), theDemo->getHeight(), kColourBits,
                        theDemo->isFullscreen(), settings)) {
        return 0;
    }
    runLoop();
    killGlWindow();
    shutDown();
}

}  // namespace app
