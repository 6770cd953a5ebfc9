// The program's skeleton: the never-blocking loop, the one-time start-up that
// builds the timeline and opens the music, the frame step that keeps the
// pictures on the music's clock, and the shut-down.
#pragma once

namespace app {

struct Options;
class Presentation;

// Builds the timeline from DATA/script.xml, opens the audio device and the
// track, shows the full bar and pauses 1 s. 1, or -1 when the audio device
// could not be opened: then the production plays in silence on the steady
// clock for the length of the track (one line on stderr says so), or, when
// the track does not decode either, the first frame ends the run.
int startUp();
// One frame: starts the music (or the silent clock) on the first call, draws
// the scheduled scenes at t = playing position + 0.2 s. 1 to go on, -1 to end
// the run.
int frameStep();
// Frees the audio and ends the process with exit code 0.
[[noreturn]] void shutDown();

// Runs the loop until Escape, a close request, the end of the music or a
// cancelled GL error report. The presentation (optional) places the picture
// after start-up and on every resize, and scales low-resolution frames up.
void runLoop(Presentation* presentation = nullptr);

bool demoInitialised();

}  // namespace app
