// The video frames' colour conversion: BT.709 limited-range values for the
// primaries and greys, chroma sited at the even columns between two rows.
#include "capture/Yuv420.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Yuv {
    int y, cb, cr;
};

// A width x height frame filled with one colour.
std::vector<std::uint8_t> solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < width * height; ++i) rgba.insert(rgba.end(), {r, g, b, 255});
    return rgba;
}

TEST(Yuv420, ColoursTakeTheirBt709LimitedRangeValues) {
    struct Case {
        std::uint8_t r, g, b;
        Yuv expected;
    };
    // The published 8-bit values (ITU-R BT.709 in 16..235 / 16..240).
    const Case cases[] = {
        {0, 0, 0, {16, 128, 128}},       {255, 255, 255, {235, 128, 128}}, {128, 128, 128, {126, 128, 128}},
        {255, 0, 0, {63, 102, 240}},     {0, 255, 0, {173, 42, 26}},       {0, 0, 255, {32, 240, 118}},
        {255, 255, 0, {219, 16, 138}},   {0, 255, 255, {188, 154, 16}},    {255, 0, 255, {78, 214, 230}},
    };
    constexpr int kWidth = 6, kHeight = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b));
        const std::vector<std::uint8_t> rgba = solid(kWidth, kHeight, c.r, c.g, c.b);
        std::vector<std::uint8_t> yuv(app::yuv420Bytes(kWidth, kHeight), 0);
        ASSERT_EQ(yuv.size(), 36u);
        app::rgbaToYuv420(rgba.data(), kWidth, kHeight, yuv.data());
        // Every sample of each plane.
        for (int i = 0; i < 24; ++i) EXPECT_EQ(yuv[i], c.expected.y) << "Y " << i;
        for (int i = 24; i < 30; ++i) EXPECT_EQ(yuv[i], c.expected.cb) << "Cb " << i - 24;
        for (int i = 30; i < 36; ++i) EXPECT_EQ(yuv[i], c.expected.cr) << "Cr " << i - 30;
    }
}

// Chroma samples sit on the even columns: each weighs its own column 2 of
// 4 and the odd columns beside it 1 of 4; at the frame's left edge the
// first column stands in for the one beyond it. Alpha plays no part.
TEST(Yuv420, ChromaWeighsThreeColumnsOfTwoRows) {
    constexpr int kWidth = 8, kHeight = 2;
    std::vector<std::uint8_t> rgba = solid(kWidth, kHeight, 255, 255, 255);
    auto paintRed = [&](int x, std::uint8_t alpha) {
        for (int row = 0; row < kHeight; ++row) {
            std::uint8_t* p = &rgba[(row * kWidth + x) * 4];
            p[1] = 0;
            p[2] = 0;
            p[3] = alpha;
        }
    };
    paintRed(0, 0);  // the edge column, and its stand-in
    paintRed(5, 7);  // an odd column, shared by samples 2 and 3
    std::vector<std::uint8_t> yuv(app::yuv420Bytes(kWidth, kHeight));
    app::rgbaToYuv420(rgba.data(), kWidth, kHeight, yuv.data());
    const std::uint8_t* cr = yuv.data() + kWidth * kHeight + kWidth * kHeight / 4;
    // Red's Cr lies 112 above white's.
    EXPECT_EQ(cr[0], 128 + 84);
    EXPECT_EQ(cr[1], 128);
    EXPECT_EQ(cr[2], 128 + 28);
    EXPECT_EQ(cr[3], 128 + 28);
    // Luma is per pixel.
    EXPECT_EQ(yuv[0], 63);
    EXPECT_EQ(yuv[1], 235);
    EXPECT_EQ(yuv[kWidth + 5], 63);
}

// A picture read back from the GL (BGRA, rows bottom first) converts with
// its black frame around it exactly as the whole frame, made top first in
// RGBA with zero bars, does: wherever the picture sits, odd offsets and the
// frame's edges included, and whatever its alpha holds.
TEST(Yuv420, APictureReadBackInAFrameConvertsAsTheWholeFrame) {
    struct Case {
        int frameWidth, frameHeight, x, y, width, height;
    };
    const Case cases[] = {
        {8, 6, 0, 0, 8, 6},     // no bars
        {12, 6, 2, 0, 8, 6},    // bars left and right
        {12, 6, 3, 0, 8, 6},    // an odd column first
        {8, 10, 0, 3, 8, 5},    // bars above and below, an odd row first
        {10, 8, 1, 5, 6, 3},    // against the top edge
        {16, 12, 5, 2, 9, 7},   // odd sizes inside an even frame
    };
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(seed >> 24);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frameWidth << "x" << c.frameHeight << " picture " << c.width << "x"
                                        << c.height << " at " << c.x << "," << c.y);
        std::vector<std::uint8_t> bgra(static_cast<std::size_t>(c.width) * c.height * 4);
        for (std::uint8_t& v : bgra) v = next();
        std::vector<std::uint8_t> frame(static_cast<std::size_t>(c.frameWidth) * c.frameHeight * 4, 0);
        for (int row = 0; row < c.height; ++row) {
            for (int col = 0; col < c.width; ++col) {
                const std::uint8_t* p = &bgra[(static_cast<std::size_t>(row) * c.width + col) * 4];
                const int top = c.frameHeight - 1 - (c.y + row);
                std::uint8_t* q = &frame[(static_cast<std::size_t>(top) * c.frameWidth + c.x + col) * 4];
                q[0] = p[2];
                q[1] = p[1];
                q[2] = p[0];
                q[3] = p[3];
            }
        }
        std::vector<std::uint8_t> expected(app::yuv420Bytes(c.frameWidth, c.frameHeight));
        app::rgbaToYuv420(frame.data(), c.frameWidth, c.frameHeight, expected.data());
        std::vector<std::uint8_t> converted(expected.size(), 0xAB);
        app::glBgraToYuv420(bgra.data(), {c.frameWidth, c.frameHeight, c.x, c.y, c.width, c.height}, converted.data());
        EXPECT_EQ(converted, expected);
    }
}

}  // namespace
