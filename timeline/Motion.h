// How the stepped motion of a timeline advances (the camera along its path,
// the zoom and roll, the ribbon's growth, the flying copies, the particles,
// the fades, the marker and every random number those steps draw).
//
// Grid: the motion takes one step for every time t_k = 0.2 + k / 60 (the
// 60 fps capture's frame times) up to the frame's t, however many frames are
// drawn: none for a frame that comes before the next grid time, several for
// a late one. A frame at t shows what the 60 fps run shows after its last
// frame at or before t, so the picture at t is the same at any frame rate.
// Frames: one step per drawn frame at the frame's own t, so the motion's
// speed follows the frame rate.
#pragma once

#include <cstdint>

namespace timeline {

enum class MotionMode { Grid, Frames };

// The program's default.
constexpr MotionMode kDefaultMotion = MotionMode::Grid;

// Which of the grid frames a frame passed are drawn, unseen, before it while
// a frame copy (a trail) is made, so that the copy is the 60 fps run's: live,
// only the one before its last step (a slow machine draws at most twice a
// frame, and would only fall further behind with more); in a capture, every
// one it passed at which a copy is made (its frames under a trail are then
// the 60 fps run's at any frame rate).
enum class CopyCatchUp { OneBeforeLast, Every };

// Which of the frames that copy themselves for later frames (a trail's
// copies) a timeline advanced without drawing draws (Demo::advanceTo), beside
// the steps. All: every one from the run's first, with the frame before each
// run of them for the drawing state it leaves, so the copies hold byte for
// byte what they hold in a run that drew every frame (a capture's part, whose
// files are the whole capture's). LastThird, LastSixth: only the last one
// with the third (a capture's start, the web page) or the sixth of a second
// (a seek) of frames before it, at a bounded cost wherever t lies; the 8-bit
// copies may then keep a level of the frames left out in a few pixels.
enum class CopyReplay { All, LastThird, LastSixth };

// Grid steps per second of t.
constexpr int kGridRate = 60;

// The name of each mode, as the command line gives it.
struct MotionModeName {
    MotionMode mode;
    const char* name;
};
constexpr MotionModeName kMotionModeNames[] = {{MotionMode::Grid, "grid"}, {MotionMode::Frames, "frames"}};
// False for a name no mode has (`mode` unchanged).
bool parseMotionMode(const char* name, MotionMode& mode);

// t_k: the picture clock's lead + k / 60, computed from the integer k (no
// error accumulates) and rounded to a float as the pictures' t is; the same
// number the 60 fps frame clock gives frame k.
float gridTime(std::int64_t k);
// How many grid times lie at or before t (the steps a run at t has taken):
// the first k with gridTime(k) > t. 0 below the first one and for NaN.
std::int64_t gridStepsThrough(float t);
// How many grid times lie before t: the first k with gridTime(k) >= t.
std::int64_t gridStepsBefore(float t);

}  // namespace timeline
