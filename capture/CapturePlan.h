// What a capture will write, settled before anything is made or drawn: the
// output folder or file may be written (earlier frames and an existing video
// are replaced only when asked), and the range holds at least one frame.
#pragma once

#include <cstdint>
#include <string>

namespace app {

struct CaptureSettings;

// The exit codes of a capture refused before drawing.
constexpr int kExitCannotWrite = 1;
constexpr int kExitNothingToCapture = 2;

// Whether NAME is a captured frame's file name: six or more digits, ".png".
bool isFrameName(const std::string& name);

// The capture folder or the video file: 0 when it may be written, else the
// exit code after one line on stderr naming it (a video that would be one
// of the files the production in `productionFolder` reads among them).
// Makes nothing.
int checkCaptureOutput(const CaptureSettings& options, const std::string& productionFolder);

// The frames a capture writes: from `first` up to (not including) `end`,
// with `every` between two written ones counted from `origin`, the whole
// range's first frame (always written). A part of a split capture is a
// slice of the whole range with the whole's origin, so its frames are the
// whole capture's.
struct CaptureRange {
    std::int64_t first = 0;
    std::int64_t end = 0;
    std::int64_t origin = 0;
};
// The I-th (from 1) of N equal slices of [first, end): its frames are
// first + floor((end - first) * (I - 1) / N) up to the next slice's first.
CaptureRange slice(const CaptureRange& whole, int part, int parts);
// Which frames of a track of `trackSeconds` (<= 0: a track that does not
// play, drawn as one frame) the options ask for, the part's slice of them
// with --part; an empty range when none.
CaptureRange captureRange(const CaptureSettings& options, double trackSeconds);
bool frameWritten(const CaptureSettings& options, const CaptureRange& range, std::int64_t k);

// 0 when the range holds a frame to write, else kExitNothingToCapture
// after one line on stderr saying why. Reads the length of the track at
// `trackPath` only when the start is past the first frame.
int checkCaptureRange(const CaptureSettings& options, const std::string& trackPath);

// Makes the capture folder and, with --overwrite, removes the frames of an
// earlier capture from it. False after one line naming what failed.
bool prepareCaptureFolder(const CaptureSettings& options);

}  // namespace app
