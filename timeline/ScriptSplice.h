// Cues recorded by hand, written into the script's text as a splice: one
// event element inserted into (or removed from) an event list in time order,
// the list's `num` corrected, every other byte of the text as it was. The
// lists are found as the loader finds them: the first `script` element, its
// first `eventlists`, every child element of that a list, every child of a
// list an event. Plain functions on text.
#pragma once

#include <cstddef>
#include <string>

namespace timeline {

// The time resolution events are written with (milliseconds, "%.3f").
constexpr double kSpliceResolution = 0.001;

struct SpliceResult {
    bool ok = false;
    std::string text;   // the whole new text (ok)
    std::string error;  // why not, one line (not ok)
    double start = 0.0;   // the event as written (rounded to the resolution)
    double length = 0.0;
};

// Inserts an event [start, start + length) with `volume` into the list at
// `listIndex` (counted as the loader counts them): on a line of its own,
// indented as its neighbours, where they have lines of their own; else
// beside them. Refused when the text is not a well-formed script, there is
// no such list, the length rounds to nothing or the event would overlap
// another of the list (touching is fine).
SpliceResult insertEvent(const std::string& text, std::size_t listIndex, double start, double length, double volume);
// Removes the event of the list at `listIndex` that starts at `start` and
// lasts `length` (to the resolution) with the line break and indent an
// insert put before it, so that removing what insertEvent added gives its
// text back byte for byte.
SpliceResult removeEvent(const std::string& text, std::size_t listIndex, double start, double length);

}  // namespace timeline
