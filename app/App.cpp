#include "app/App.h"

#include "app/Calibration.h"
#include "app/CaptureRun.h"
#include "app/Check.h"
#include "app/FrameStats.h"
#include "app/GlWindow.h"
#include "app/MainLoop.h"
#include "app/Options.h"
#include "app/Presentation.h"
#include "app/Session.h"
#include "audio/MusicPlayer.h"
#include "platform/Gl.h"
#include "platform/Platform.h"
#include "platform/System.h"
#include "timeline/Demo.h"
#include "timeline/ProductionFiles.h"
#include "timeline/Production.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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
void reportWindow(const timeline::Demo& demo) {
    if (!platform::verbose()) return;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    std::fprintf(stderr, "morun: GL renderer %s, version %s\n", renderer != nullptr ? renderer : "?",
                 version != nullptr ? version : "?");
    const gfx::Picture& picture = demo.picture();
    std::fprintf(stderr, "morun: drawable %dx%d, picture %dx%d at (%d, %d)\n", picture.drawableWidth(),
                 picture.drawableHeight(), picture.width(), picture.height(), picture.x(), picture.y());
}

// --list-audio-devices, --list-displays: one per line on stdout.
int listStage(const Options& options) {
    if (options.listAudioDevices) {
        for (const std::string& name : audio::outputDeviceNames()) std::printf("%s\n", name.c_str());
    }
    if (options.listDisplays) {
        for (const std::string& line : displayDescriptions()) std::printf("%s\n", line.c_str());
    }
    return 0;
}

// The sound device and the display asked for are there; else one line
// names what is (the run ends with exit code 2).
bool stageAvailable(const Options& options) {
    if (!options.audioDevice.empty()) {
        const std::vector<std::string> names = audio::outputDeviceNames();
        if (std::find(names.begin(), names.end(), options.audioDevice) == names.end()) {
            std::string there;
            for (const std::string& name : names) there += (there.empty() ? "" : ", ") + ("\"" + name + "\"");
            std::fprintf(stderr, "morun: no sound device \"%s\"; there %s\n", options.audioDevice.c_str(),
                         there.empty() ? "are none" : ("are: " + there).c_str());
            return false;
        }
        audio::musicPlayer().setDeviceName(options.audioDevice);
    }
    if (options.display >= 0) {
        const int count = displayCount();
        if (options.display >= count) {
            std::fprintf(stderr, "morun: no display %d; there %s %d (see --list-displays)\n", options.display,
                         count == 1 ? "is" : "are", count);
            return false;
        }
    }
    return true;
}

// The live run of `session` in its window, which is closed (the display
// given back) before it returns; false when the window did not open (reported).
bool runLive(const Options& options, Session& session, const LoopTestHooks& testHooks) {
    // Fullscreen unless told to open a window: at the desktop's own
    // resolution, or (--mode-switch) by switching the display to 640 x 480.
    WindowSettings settings;
    settings.vsync = options.vsync;
    settings.fullscreen = !options.windowed;
    settings.desktopFullscreen = !options.modeSwitch;
    settings.resizable = options.windowed;
    settings.display = std::max(options.display, 0);
    int width = session.demo().getWidth();
    int height = session.demo().getHeight();
    int displayWidth = 0, displayHeight = 0;
    if (options.windowed && usableDisplaySize(displayWidth, displayHeight, settings.display) &&
        displayWidth >= kWindowScale * width && displayHeight >= kWindowScale * height) {
        width *= kWindowScale;
        height *= kWindowScale;
    }
    const GlWindow window(width, height, settings);
    if (!window.isOpen()) return false;
    Presentation presentation(options.lowRes);
    presentation.fit(session.demo(), false);
    reportWindow(session.demo());
    FrameStats frameStats(displayRefreshRate(), options.verbose, !options.lowRes);
    // Each frame drawn for the moment it is shown; not in the authoring
    // mode, whose seeks land exactly on their target.
    DisplayForecast forecast;
    LoopSettings loop;
    loop.presentation = &presentation;
    loop.frameStats = &frameStats;
    if (!options.dev) loop.forecast = &forecast;
    loop.authoring = options.dev;
    loop.test = testHooks;
    loop.restartAtEnd = options.loop;
    session.setPictureDelay(options.avOffsetMs / 1000.0);
    session.setRestarting(options.loop);
    // The authoring mode rebuilds the production's timeline (seeks,
    // reloads), without loading bars or pauses.
    if (options.dev) {
        platform::setPausesEnabled(false);
        loop.hooks = productionHooks(session.production());
    }
    runLoop(session, loop);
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
    if (options.listing()) return listStage(options);
    if (options.calibrate) {
        if (!stageAvailable(options)) return 2;
        platform::catchInterrupts();
        return runCalibration(options);
    }
    if (options.check) return runCheck(options.checkDir.empty() ? playedFolder(options) : options.checkDir);
    platform::setVerboseDebug(options.debugOutput);
    platform::setVerbose(options.verbose);
    if (options.dataGiven && !dataFolderUsable(options.dataDir)) return 1;
    if (!stageAvailable(options)) return 2;
    // The run's production and its session live here, for the whole run.
    timeline::Production production(playedFolder(options));
    production.setMotion(options.motion);
    if (platform::verbose()) {
        std::fprintf(stderr, "morun: reading the production from %s\n", production.folder().c_str());
    }
    // Ctrl-C, SIGTERM and SIGHUP end the run in order: the display
    // restored, a capture's frames kept.
    platform::catchInterrupts();
    if (options.capturing()) return runCapture(options, production);
    Session session(production);
    if (!runLive(options, session, testHooks)) return 0;
    shutDown(session);
}

}  // namespace app
