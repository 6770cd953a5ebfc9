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
#include <functional>

namespace timeline {

enum class MotionMode { Grid, Frames };

// The program's default.
constexpr MotionMode kDefaultMotion = MotionMode::Grid;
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

// The frame times of a run that draws by frame number: frame j at t =
// times(j), rising with j (gridTime for the 60 fps run).
using FrameTimes = std::function<float(std::int64_t)>;

}  // namespace timeline
