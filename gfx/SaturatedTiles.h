// Where additive drawing can still change a picture: the picture is cut into
// square tiles, and a tile whose pixels all hold 255 in each of their four
// channels is saturated. Under a blend that adds a non-negative source to the
// destination (ONE or SRC_ALPHA, ONE) such a pixel keeps its value whatever
// more is drawn over it, in colour and in alpha, so fragments there may be
// left out without changing a byte; and a saturated tile stays so.
//
// The open (not saturated) tiles are covered by a few rectangles that never
// overlap: drawn once per rectangle under the scissor, every open pixel gets
// each fragment exactly once, in the order it was drawn.
//
// Pure bytes to records: close() reads read-back pixels, no GL.
#pragma once

#include <cstdint>
#include <vector>

namespace gfx {

// A rectangle of window pixels, GL's lower-left origin.
struct PixelBox {
    int x = 0, y = 0, w = 0, h = 0;
};

class SaturatedTiles {
public:
    // More open runs than this are covered by one box per tile row instead
    // (spanning the row's first to last open tile): fewer scissor passes,
    // some saturated tiles drawn over again.
    static constexpr int kMaxRunBoxes = 96;

    // Every tile of `area` open, one box over it all: tiles of `tileSize`
    // pixels (at least 1) from the area's corner; the last column and row
    // may be narrower.
    void reset(const PixelBox& area, int tileSize);
    // Closes the tiles of `box` (one of openBoxes()) whose pixels are all
    // saturated. `rgba`: box.w x box.h pixels of 4 bytes (the channels in
    // any order), rows bottom to top, tightly packed, as read from the box.
    void close(const std::uint8_t* rgba, const PixelBox& box);
    // Covers the open tiles with boxes again, after the closes.
    void rebuild();

    // The rectangles over the open tiles, clipped to the area; none when
    // the whole area is saturated.
    const std::vector<PixelBox>& openBoxes() const { return boxes_; }
    // Pixels the open boxes hold.
    long long openPixels() const { return openPixels_; }

private:
    void buildBoxes(bool spans);

    PixelBox area_;
    int tile_ = 1;
    int columns_ = 0, rows_ = 0;
    std::vector<std::uint8_t> open_;  // columns x rows, row 0 at the bottom
    std::vector<PixelBox> boxes_;
    long long openPixels_ = 0;
};

}  // namespace gfx
