// The authoring mode's timeline strip: a band over the lower part of the
// picture, drawn after the production's frame (so a capture never holds it),
// in the picture's own 640 x 480 units, so that it and its text scale with
// the picture. From the top: a time ruler, the track's loudness, one row per
// scene (its window as a bar, named with its type), one row per event list
// (each event a bar as high as its volume), over them the loop region, the
// beat and bar lines of the production's tempo and the playhead.
//
// TimelineStrip is the plain part (the time span shown, zoomed around a
// point, the layout and the mapping between window pixels, picture units and
// t), testable without GL; drawTimelineStrip draws one frame of it.
#pragma once

#include "gfx/Picture.h"

#include <cstddef>
#include <vector>

namespace timeline {
struct Script;
struct Tempo;
}  // namespace timeline

namespace app {

// The strip's layout in picture units (y up from the picture's bottom edge).
constexpr double kStripPad = 2.0;
constexpr double kStripRulerHeight = 9.0;
constexpr double kStripEnvelopeHeight = 16.0;
constexpr double kStripRowHeight = 8.0;     // a glyph's 7 and a gap
constexpr double kStripThinnestRow = 3.0;   // rows squeezed this far when there are many
constexpr double kStripHighest = 240.0;     // half the picture at most
constexpr double kStripLabelWidth = 86.0;   // the names' column
constexpr double kStripRight = 636.0;       // the time area's right edge
// The shortest span the wheel zooms to, in seconds, and one notch's factor.
constexpr double kStripShortestSpan = 4.0;
constexpr double kStripZoomStep = 0.8;

// The strip's loudness envelope: buckets per second.
constexpr int kEnvelopeRate = 100;

class TimelineStrip {
public:
    // The whole span, [0, seconds] (the track's t), shown again whole.
    void setWhole(double seconds);
    double from() const { return from_; }
    double to() const { return to_; }
    // The wheel over t: `notches` > 0 zooms in (the span times the step per
    // notch), < 0 out, keeping t under the pointer; within the whole span
    // and never shorter than kStripShortestSpan.
    void zoom(double around, int notches);

    // The strip's height for `rows` scene and list rows, and each row's.
    static double height(std::size_t rows);
    static double rowHeight(std::size_t rows);
    // Row i's bottom edge (rows from the top, scenes first).
    static double rowBottom(std::size_t rows, std::size_t i);

    // t at a picture x in the time area, and back.
    double timeAt(double x) const;
    double xAt(double t) const;

    // Picture units of a window pixel (from the drawable's top-left corner),
    // and whether it lies on the strip's time area.
    static void toUnits(const gfx::Picture& picture, int pixelX, int pixelY, double& x, double& y);
    static bool inTimeArea(double x, double y, std::size_t rows);

private:
    double whole_ = 1.0;
    double from_ = 0.0;
    double to_ = 1.0;
};

// What one frame of the strip shows.
struct StripFrame {
    const timeline::Script* script = nullptr;
    const timeline::Tempo* tempo = nullptr;     // beat and bar lines when known
    const std::vector<float>* envelope = nullptr;  // kEnvelopeRate buckets a second (may be empty)
    double envelopeFrom = 0.0;                     // t of its first bucket
    double t = 0.0;
    double loopFrom = 0.0;
    double loopTo = 0.0;
    bool looping = false;
    std::size_t selectedList = 0;
    bool recording = false;  // from recordFrom to t in the selected list
    double recordFrom = 0.0;
};

// Draws the strip over the picture's lower part; every GL state it sets is
// put back before it returns.
void drawTimelineStrip(const TimelineStrip& strip, const StripFrame& frame, const gfx::Picture& picture);

}  // namespace app
