#include "gfx/SaturatedTiles.h"

#include <algorithm>
#include <cstring>

namespace gfx {

namespace {

constexpr std::uint32_t kAllChannelsFull = 0xFFFFFFFFu;

// Whether `n` pixels from `p` all hold 255 in every channel.
bool allFull(const std::uint8_t* p, int n) {
    for (int i = 0; i < n; ++i) {
        std::uint32_t v;
        std::memcpy(&v, p + static_cast<std::size_t>(i) * 4, sizeof v);
        if (v != kAllChannelsFull) return false;
    }
    return true;
}

}  // namespace

void SaturatedTiles::reset(const PixelBox& area, int tileSize) {
    area_ = area;
    tile_ = tileSize > 1 ? tileSize : 1;
    columns_ = area.w > 0 && area.h > 0 ? (area.w + tile_ - 1) / tile_ : 0;
    rows_ = area.w > 0 && area.h > 0 ? (area.h + tile_ - 1) / tile_ : 0;
    open_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), 1);
    buildBoxes(false);
}

void SaturatedTiles::close(const std::uint8_t* rgba, const PixelBox& box) {
    if (box.w <= 0 || box.h <= 0) return;
    const int c0 = (box.x - area_.x) / tile_;
    const int r0 = (box.y - area_.y) / tile_;
    const int c1 = std::min(columns_, (box.x + box.w - area_.x + tile_ - 1) / tile_);
    const int r1 = std::min(rows_, (box.y + box.h - area_.y + tile_ - 1) / tile_);
    if (c0 < 0 || r0 < 0 || c0 >= c1 || r0 >= r1) return;
    // Tiles the box holds start out saturated; one pixel below 255 opens one.
    std::vector<std::uint8_t>& open = open_;
    for (int r = r0; r < r1; ++r) {
        for (int c = c0; c < c1; ++c) open[static_cast<std::size_t>(r) * columns_ + c] = 0;
    }
    const std::size_t stride = static_cast<std::size_t>(box.w) * 4;
    for (int y = 0; y < box.h; ++y) {
        const std::uint8_t* line = rgba + static_cast<std::size_t>(y) * stride;
        const int r = (box.y + y - area_.y) / tile_;
        std::uint8_t* row = open.data() + static_cast<std::size_t>(r) * columns_;
        for (int c = c0; c < c1; ++c) {
            if (row[c]) continue;
            const int x0 = std::max(box.x, area_.x + c * tile_) - box.x;
            const int x1 = std::min(box.x + box.w, area_.x + (c + 1) * tile_) - box.x;
            if (!allFull(line + static_cast<std::size_t>(x0) * 4, x1 - x0)) row[c] = 1;
        }
    }
}

void SaturatedTiles::rebuild() {
    buildBoxes(false);
    if (static_cast<int>(boxes_.size()) > kMaxRunBoxes) buildBoxes(true);
}

void SaturatedTiles::buildBoxes(bool spans) {
    boxes_.clear();
    openPixels_ = 0;
    // Runs of open tiles per row; a run equal to one of a box that ends on
    // the row below extends that box upwards. The boxes ending on the row
    // below are those from rowBelowFirst on.
    std::size_t rowBelowFirst = 0;
    for (int r = 0; r < rows_; ++r) {
        const std::uint8_t* open = open_.data() + static_cast<std::size_t>(r) * columns_;
        const int y = area_.y + r * tile_;
        const int h = std::min(tile_, area_.y + area_.h - y);
        const std::size_t rowFirst = boxes_.size();
        std::size_t extended = 0;
        int c = 0;
        while (c < columns_) {
            if (!open[c]) {
                ++c;
                continue;
            }
            int end = c + 1;
            if (spans) {
                for (int k = c + 1; k < columns_; ++k) {
                    if (open[k]) end = k + 1;
                }
            } else {
                while (end < columns_ && open[end]) ++end;
            }
            const int x = area_.x + c * tile_;
            const int w = std::min(end * tile_, area_.w) - c * tile_;
            bool merged = false;
            for (std::size_t b = rowBelowFirst; b + extended < rowFirst; ++b) {
                PixelBox& below = boxes_[b];
                if (below.x == x && below.w == w && below.y + below.h == y) {
                    below.h += h;
                    merged = true;
                    // Kept at the end of the earlier boxes, where the row
                    // above looks for the boxes that end on this row.
                    ++extended;
                    std::swap(boxes_[b], boxes_[rowFirst - extended]);
                    break;
                }
            }
            if (!merged) boxes_.push_back(PixelBox{x, y, w, h});
            c = end;
        }
        rowBelowFirst = rowFirst - extended;
    }
    for (const PixelBox& b : boxes_) openPixels_ += static_cast<long long>(b.w) * b.h;
}

}  // namespace gfx
