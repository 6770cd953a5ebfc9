// The video frames' colour conversion: BT.709 limited-range values for the
// primaries and greys, chroma sited at the even columns between two rows.
#include "app/Yuv420.h"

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

}  // namespace
