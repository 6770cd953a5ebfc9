// What a capture is asked for: where its frames and its track go, their
// rate, size and range. The program's options are made of these and the
// other run modes' own (app::Options), so the capture reads its settings
// without the rest.
#pragma once

#include "capture/FrameTimes.h"

#include <string>

namespace app {

struct CaptureSettings {
    std::string captureDir;  // --capture DIR: PNG frames
    std::string videoFile;   // --video FILE: frames and the track piped to ffmpeg, the format by its extension
    std::string audioFile;   // --audio FILE: the track of the capture's range as .wav or .flac
    FrameRate fps;           // 60 by default; a fraction such as 60000/1001
    int crf = -1;            // --crf: the quality of a lossy video (< 0: the format's own)
    int part = 0;            // --part I/N: the I-th of N equal slices of the range (0: the whole)
    int parts = 0;
    double start = 0.0;      // write frames with start <= t
    double end = -1.0;       // stop after the last frame with t < end (< 0: no end)
    bool hasEnd = false;
    int every = 1;           // with --capture: every K-th frame, from the range's first one
    bool overwrite = false;  // replace earlier frames in the capture folder, or the video file
    int width = 640;         // --size: the captured frames (the picture fits inside)
    int height = 480;

    bool capturing() const { return !captureDir.empty() || !videoFile.empty() || !audioFile.empty(); }
    // Whether frames are drawn (not the track alone).
    bool drawsFrames() const { return !captureDir.empty() || !videoFile.empty(); }
};

}  // namespace app
