#include "gfx/SaturatedTiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

using gfx::PixelBox;
using gfx::SaturatedTiles;

namespace {

// How often each pixel of `area` lies in one of the boxes (-1 outside the area).
std::vector<int> coverCounts(const std::vector<PixelBox>& boxes, const PixelBox& area) {
    std::vector<int> counts(static_cast<std::size_t>(area.w * area.h), 0);
    for (const PixelBox& b : boxes) {
        for (int y = b.y; y < b.y + b.h; ++y) {
            for (int x = b.x; x < b.x + b.w; ++x) {
                if (x < area.x || y < area.y || x >= area.x + area.w || y >= area.y + area.h) return {-1};
                ++counts[static_cast<std::size_t>((y - area.y) * area.w + (x - area.x))];
            }
        }
    }
    return counts;
}

}  // namespace

// A picture all at 255 but for one channel of one pixel in some tiles: the
// open boxes cover exactly the pixels of those tiles, each once.
TEST(SaturatedTiles, OpenBoxesCoverTheUnsaturatedTilesOnceAndNothingElse) {
    struct Case {
        const char* name;
        PixelBox area;
        int tile;
        double openShare;  // chance of a tile holding a pixel below 255
        bool exact;        // few enough runs: no saturated tile in a box
    };
    const Case cases[] = {
        {"nothing open", {0, 0, 640, 480}, 16, 0.0, true},
        {"everything open", {0, 0, 640, 480}, 16, 1.0, true},
        {"a few open, picture between bars", {240, 0, 1440, 1080}, 36, 0.05, true},
        {"half open, narrow last column and row", {3, 5, 100, 70}, 16, 0.5, true},
        {"many scattered: one box per row", {0, 0, 640, 480}, 16, 0.5, false},
    };
    std::mt19937 rng(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PixelBox& a = c.area;
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(a.w * a.h) * 4, 255);
        const int columns = (a.w + c.tile - 1) / c.tile, rows = (a.h + c.tile - 1) / c.tile;
        std::vector<bool> open(static_cast<std::size_t>(columns * rows));
        std::bernoulli_distribution opens(c.openShare);
        for (int r = 0; r < rows; ++r) {
            for (int col = 0; col < columns; ++col) {
                if (!opens(rng)) continue;
                open[static_cast<std::size_t>(r * columns + col)] = true;
                // The tile's last pixel (the narrow edge tiles' too), one channel in turn.
                const int x = std::min(a.w, (col + 1) * c.tile) - 1, y = std::min(a.h, (r + 1) * c.tile) - 1;
                rgba[static_cast<std::size_t>(y * a.w + x) * 4 + static_cast<std::size_t>((r + col) % 4)] = 254;
            }
        }
        SaturatedTiles tiles;
        tiles.reset(a, c.tile);
        ASSERT_EQ(tiles.openBoxes().size(), 1u);
        tiles.close(rgba.data(), tiles.openBoxes()[0]);
        tiles.rebuild();
        if (c.exact) {
            EXPECT_LE(tiles.openBoxes().size(), static_cast<std::size_t>(SaturatedTiles::kMaxRunBoxes));
        }

        const std::vector<int> counts = coverCounts(tiles.openBoxes(), a);
        ASSERT_EQ(counts.size(), static_cast<std::size_t>(a.w * a.h)) << "a box reaches outside the area";
        long long covered = 0;
        for (int y = 0; y < a.h; ++y) {
            for (int x = 0; x < a.w; ++x) {
                const int n = counts[static_cast<std::size_t>(y * a.w + x)];
                const bool tileOpen = open[static_cast<std::size_t>((y / c.tile) * columns + x / c.tile)];
                ASSERT_LE(n, 1) << "boxes overlap at " << x << ", " << y;
                if (tileOpen) {
                    ASSERT_EQ(n, 1) << "open pixel left out at " << x << ", " << y;
                } else if (c.exact) {
                    ASSERT_EQ(n, 0) << "saturated pixel in a box at " << x << ", " << y;
                }
                covered += n;
            }
        }
        EXPECT_EQ(tiles.openPixels(), covered);
    }
}

// A saturated tile stays closed: a later look reads only the open boxes.
TEST(SaturatedTiles, ClosingOneBoxKeepsTheTilesClosedBefore) {
    const PixelBox area{0, 0, 64, 32};
    SaturatedTiles tiles;
    tiles.reset(area, 32);
    // The whole area read: the left tile full, the right one open.
    std::vector<std::uint8_t> whole(64 * 32 * 4, 255);
    whole[32 * 4] = 0;
    tiles.close(whole.data(), tiles.openBoxes()[0]);
    tiles.rebuild();
    ASSERT_EQ(tiles.openBoxes().size(), 1u);
    EXPECT_EQ(tiles.openBoxes()[0].x, 32);
    // The right tile read again and now full: nothing open.
    const std::vector<std::uint8_t> full(32 * 32 * 4, 255);
    tiles.close(full.data(), tiles.openBoxes()[0]);
    tiles.rebuild();
    EXPECT_TRUE(tiles.openBoxes().empty());
    EXPECT_EQ(tiles.openPixels(), 0);
}
