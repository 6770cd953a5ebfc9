// Headless, deterministic rendering of the production: frame k is drawn at
// t = 0.2 + k / FPS (from integers, so no error accumulates) and written as
// DIR/NNNNNN.png, or piped with the track to ffmpeg as a video. No audio
// device is opened and the loading pauses are skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

struct Options;

// Runs the whole capture; the exit code of the program (0, or 1 when the
// output cannot be written or ffmpeg is missing).
int runCapture(const Options& options);

// Writes RGBA pixels (rows top first) as an opaque RGB PNG file (the alpha
// channel is dropped, as on screen). False on failure.
bool writePng(const std::string& path, const std::uint8_t* rgba, int width, int height);

// The frame clock: t of frame k, and whether frame k is still inside a track
// of `trackSeconds` (k / fps below the length).
double captureTime(std::int64_t k, int fps);
bool frameInsideTrack(std::int64_t k, int fps, double trackSeconds);

// Where a program can be found on PATH (empty when it can't).
std::string findProgram(const char* name);

}  // namespace app
