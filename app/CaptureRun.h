// Headless, deterministic rendering of the production: frame k is drawn at
// t = 0.2 + k / FPS (from integers, so no error accumulates) and written as
// DIR/NNNNNN.png, or piped with the track to ffmpeg as a video. No audio
// device is opened and the loading pauses are skipped.
#pragma once

namespace timeline {
class Production;
}

namespace app {

struct Options;

// Runs the whole capture; the exit code of the program: 0; 1 when the output
// cannot be written (an existing one without --overwrite among them) or
// ffmpeg is missing; 2 for a range without a frame to write (refused before
// drawing); 130 / 143 after SIGINT / SIGTERM, with the frames written so far
// kept (and a video finished). Draws the timelines `production` builds.
int runCapture(const Options& options, timeline::Production& production);

}  // namespace app
