// The sync test (--calibrate): a white flash and a click on every beat at
// 120 BPM, both made by the program, no production needed. + and - move the
// pictures 5 ms later or earlier while it plays; the offset is shown in the
// picture's corner and on stderr, and the run ends (Escape, the close
// button, a signal) by printing the option that gives the same offset to a
// production: "use --av-offset 35".
#pragma once

#include "gfx/Picture.h"

namespace app {

struct Options;

constexpr double kCalibrationBpm = 120.0;
constexpr double kCalibrationBeat = 60.0 / kCalibrationBpm;  // seconds
constexpr double kCalibrationFlash = 0.05;                   // seconds of white from each beat
constexpr int kCalibrationStepMs = 5;                        // one + or - press
constexpr int kCalibrationBeats = 32;                        // the synthesised track; it loops

// The offset after one key press: + (either + key) later, - earlier, by one
// step, within the range --av-offset takes; other keys change nothing.
int adjustedOffset(int offsetMs, int key);
// Whether the picture at t (the heard position, less the offset) is lit.
bool flashLit(double t);
// One frame of the test at t: the whole drawable black, the picture white
// while lit, and the offset as digits in its upper left corner (a mid grey
// that shows on both). GL state as it was.
void drawCalibrationFrame(const gfx::Picture& picture, double t, int offsetMs);

// The test in the window the options ask for; the program's exit code (1
// when the window or the sound device cannot be opened).
int runCalibration(const Options& options);

}  // namespace app
