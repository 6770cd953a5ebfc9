// The program's skeleton: the never-blocking loop that starts the session on
// its first idle turn and then draws one frame per turn, and the shut-down.
#pragma once

#include "app/Authoring.h"
#include "app/Session.h"

#include <cstdint>
#include <functional>
#include <string>

namespace app {

class DisplayForecast;
class FrameStats;
class Presentation;
class Session;

// What the program-level tests ask of the live loop, set once at the
// program's entry (from MORUN_TEST_RESIZE=WxH and MORUN_TEST_SCREENSHOT=FILE).
struct LoopTestHooks {
    // Resize the window to this client size after the first frame (0 x 0: don't).
    int resizeWidth = 0;
    int resizeHeight = 0;
    // Write the whole drawable here as a PNG once the pictures' clock has run
    // 1 s, after the resize has been handled, once per run of the loop
    // (empty: don't).
    std::string screenshot;
};
// The hooks asked for by the two texts (either may be null): a size "WxH",
// a file name.
LoopTestHooks loopTestHooks(const char* resize, const char* screenshot);

struct LoopSettings {
    // Places the picture after start-up and on every resize, and scales
    // low-resolution frames up (optional).
    Presentation* presentation = nullptr;
    // The authoring mode (--dev): its keys, status line and reloads, on an
    // authoring clock, without the start-up's pauses.
    bool authoring = false;
    StartUpHooks startUp;
    ProductionHooks hooks;
    // An authoring state kept across runs of the loop (tests); made by the
    // loop after start-up unless given.
    Authoring* authoringState = nullptr;
    // The authoring mode's time for its status line and its looks at the
    // production's files (the monotonic clock unless set).
    std::function<double()> now;
    // Says what the frame rate is (optional): its lines go to stderr.
    FrameStats* frameStats = nullptr;
    // Forecasts each frame's display from the frames before (optional): the
    // session draws the frame for that moment.
    DisplayForecast* forecast = nullptr;
    // --loop: at the track's end the session starts again instead of
    // ending (with --verbose one line each time: what the process holds).
    bool restartAtEnd = false;
    // Ends the loop after this many idle turns (tests); < 0: no limit.
    std::int64_t turnLimit = -1;
    LoopTestHooks test;
};

// Runs the loop until Escape, a close request, an interrupt, the end of the
// music (not in the authoring mode, which holds at the end, nor with
// restartAtEnd, which starts again), a cancelled GL
// error report or the turn limit. Starts the session on the first idle turn
// unless it was started before; an Escape press, a close request or an
// interrupt during start-up ends the loop before the first frame. Every
// Escape press is seen, however short (see endRequested). Returns the
// number of frames drawn.
std::int64_t runLoop(Session& session, const LoopSettings& settings);

// Frees the audio and ends the process with exit code 0, or with the exit
// code shells expect after an interrupt (130 for SIGINT, 143 for SIGTERM);
// a session that ended while loading leaves the track's worker to the exit.
[[noreturn]] void shutDown(const Session& session);

}  // namespace app
