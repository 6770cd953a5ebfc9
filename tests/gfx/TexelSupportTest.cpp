#include "gfx/TexelSupport.h"

#include <gtest/gtest.h>

#include <vector>

using gfx::LiveWindowPolygon;
using gfx::SamplingBounds;
using gfx::TexelLevel;
using gfx::TexelSupport;
using gfx::TexelWrap;
using gfx::WindowViewport;

namespace {

// A w x h level of zero texels but for the listed (i, j), whose red is 1.
std::vector<float> levelWith(int w, int h, std::initializer_list<std::pair<int, int>> lit) {
    std::vector<float> texels(static_cast<std::size_t>(w * h * 4), 0.0f);
    for (const auto& [i, j] : lit) texels[static_cast<std::size_t>((j * w + i) * 4)] = 1.0f;
    return texels;
}

bool inside(const TexelSupport& support, int maxLevel, double s, double t) {
    for (int k = 0; k < TexelSupport::kDirections; ++k) {
        double dx, dy;
        TexelSupport::direction(k, dx, dy);
        if (dx * s + dy * t > support.extents(maxLevel)[k]) return false;
    }
    return true;
}

}  // namespace

// A bilinear sample reads the texels within one texel of it, wrapped at the
// edges as the texture's wrap mode says: the polygon holds every sample that
// reads a lit texel, and leaves out what lies well beyond that reach.
TEST(TexelSupport, HoldsEverySampleThatReadsALitTexelWrappedAtTheEdges) {
    constexpr int kSide = 8;
    constexpr double kTexel = 1.0 / kSide;
    struct Case {
        const char* name;
        int i, j;  // the lit texel
        TexelWrap wrap;
        double s, t;  // a sample position
        bool reads;   // whether it may read the lit texel
    };
    const Case cases[] = {
        {"its own centre", 4, 4, TexelWrap::Repeat, 4.5 * kTexel, 4.5 * kTexel, true},
        {"just under a texel away", 4, 4, TexelWrap::Repeat, 5.45 * kTexel, 5.45 * kTexel, true},
        {"two texels away", 4, 4, TexelWrap::Repeat, 6.5 * kTexel, 4.5 * kTexel, false},
        {"the far edge, repeating", 0, 4, TexelWrap::Repeat, 1.0 - 0.2 * kTexel, 4.5 * kTexel, true},
        {"the far edge, clamped", 0, 4, TexelWrap::ClampToEdge, 1.0 - 0.2 * kTexel, 4.5 * kTexel, false},
        {"the near edge, clamped", 0, 4, TexelWrap::ClampToEdge, 0.0, 4.5 * kTexel, true},
        {"the far edge, zero border", 0, 4, TexelWrap::ZeroBorder, 1.0 - 0.2 * kTexel, 4.5 * kTexel, false},
        {"the last row wraps to t = 0", 4, kSide - 1, TexelWrap::Repeat, 4.5 * kTexel, 0.1 * kTexel, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> texels = levelWith(kSide, kSide, {{c.i, c.j}});
        const TexelLevel level{kSide, kSide, texels.data()};
        const TexelSupport support(&level, 1, c.wrap, c.wrap);
        EXPECT_TRUE(support.anyNonZero(0));
        EXPECT_EQ(inside(support, 0, c.s, c.t), c.reads);
    }
}

// Levels count together from level 0 up: a texture lit only in its 1 x 1
// level adds nothing where level 0 alone is read.
TEST(TexelSupport, LevelsAddUpFromTheFirst) {
    const std::vector<float> zero = levelWith(2, 2, {});
    const std::vector<float> lit = levelWith(1, 1, {{0, 0}});
    const TexelLevel levels[] = {{2, 2, zero.data()}, {1, 1, lit.data()}};
    const TexelSupport support(levels, 2, TexelWrap::Repeat, TexelWrap::Repeat);
    EXPECT_FALSE(support.anyNonZero(0));
    EXPECT_TRUE(support.anyNonZero(1));
    EXPECT_TRUE(support.anyNonZero(5));  // clamped to the last level
    EXPECT_TRUE(inside(support, 1, 0.0, 1.0));
}

namespace {

// A square facing the eye: corners (+-1, +-1) at clip w = `w` (x, y scaled
// with it, so that it fills the viewport's NDC square), texture (0..1).
void facingSquare(double w, double clip[2][3][4], double tex[2][3][2]) {
    const double corner[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    const double uv[4][2] = {{1, 1}, {0, 1}, {1, 0}, {0, 0}};
    for (int t = 0; t < 2; ++t) {
        for (int v = 0; v < 3; ++v) {
            const int k = t + v;
            clip[t][v][0] = corner[k][0] * w;
            clip[t][v][1] = corner[k][1] * w;
            clip[t][v][2] = 0.0;
            clip[t][v][3] = w;
            tex[t][v][0] = uv[k][0];
            tex[t][v][1] = uv[k][1];
        }
    }
}

}  // namespace

// A square magnified over a 640 x 640 viewport, its 8 x 8 texture lit in one
// texel: the live region is that texel's bilinear reach, 80 pixels each side
// of its centre, found through either triangle that holds it.
TEST(LiveWindowPolygon, IsTheLitTexelsReachOnTheWindow) {
    const std::vector<float> texels = levelWith(8, 8, {{5, 2}});
    const TexelLevel level{8, 8, texels.data()};
    const TexelSupport support(&level, 1, TexelWrap::Repeat, TexelWrap::Repeat);
    SamplingBounds sampling;
    sampling.width = sampling.height = 8;
    const WindowViewport viewport{0, 0, 640, 640};
    double clip[2][3][4], tex[2][3][2];
    facingSquare(3.0, clip, tex);  // any w: the same picture
    double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
    for (int t = 0; t < 2; ++t) {
        const LiveWindowPolygon p = gfx::liveWindowPolygon(clip[t], tex[t], support, sampling, viewport);
        ASSERT_FALSE(p.anywhere);
        double b[4];
        if (!gfx::boundsWithin(p, 0, 0, 640, 640, b)) continue;
        lo[0] = std::min(lo[0], b[0]);
        lo[1] = std::min(lo[1], b[1]);
        hi[0] = std::max(hi[0], b[2]);
        hi[1] = std::max(hi[1], b[3]);
    }
    // Texel (5, 2)'s centre is at (440, 200); the reach is a texel (80 px) plus the slack.
    constexpr double kReach = 80.0 * (1.0 + TexelSupport::kTexelSlack);
    EXPECT_LE(lo[0], 440.0 - 80.0);
    EXPECT_GE(lo[0], 440.0 - kReach - 1e-6);
    EXPECT_GE(hi[0], 440.0 + 80.0);
    EXPECT_LE(hi[0], 440.0 + kReach + 1e-6);
    EXPECT_LE(lo[1], 200.0 - 80.0);
    EXPECT_GE(hi[1], 200.0 + 80.0);
    double b[4];
    EXPECT_FALSE(gfx::boundsWithin(gfx::liveWindowPolygon(clip[0], tex[0], support, sampling, viewport), 0, 400,
                                   300, 640, b));  // the upper left holds none of it
}

// What cannot be told is "anywhere"; what GL does not draw is nowhere.
TEST(LiveWindowPolygon, DoubtfulTrianglesAreLiveAnywhereAndClippedOnesNowhere) {
    // Level 0 lit beyond the triangle's half of the texture, level 1 in it.
    const std::vector<float> texels = levelWith(8, 8, {{6, 6}});
    const std::vector<float> coarse = levelWith(4, 4, {{0, 0}});
    const TexelLevel levels[] = {{8, 8, texels.data()}, {4, 4, coarse.data()}};
    const TexelSupport support(levels, 2, TexelWrap::Repeat, TexelWrap::Repeat);
    SamplingBounds sampling;
    sampling.width = sampling.height = 8;
    const WindowViewport viewport{0, 0, 640, 480};
    const double tex[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    struct Case {
        const char* name;
        double clip[3][4];
        bool anywhere;
        bool nowhere;
        bool magnified;  // every fragment sampled from level 0 by the magnification filter
    };
    const Case cases[] = {
        {"before the near plane", {{0, 0, -2, 1}, {1, 0, -2, 1}, {0, 1, -2, 1}}, false, true, true},
        {"beside the viewport", {{3, 0, 0, 1}, {4, 0, 0, 1}, {3, 1, 0, 1}}, false, true, true},
        {"edge-on: a line on the window", {{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 2}}, true, false, false},
        {"reaching behind the eye past the near plane", {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 1, -0.5}}, true, false,
         false},
        {"magnified: level 0 alone", {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}}, false, true, true},
        // The same triangle under a pixel: the coarse level is read too.
        {"minified", {{0, 0, 0, 1}, {0.0025, 0, 0, 1}, {0, 0.0033, 0, 1}}, false, false, false},
        // Mostly beyond the viewport, minified out there: only what falls
        // on the viewport counts (texture coordinates up to 0.01 there).
        {"magnified on the viewport, minified beyond it", {{-1, -1, 0, 1}, {250, -50, 0, 50}, {-1, 1, 0, 1}}, false,
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LiveWindowPolygon p = gfx::liveWindowPolygon(c.clip, tex, support, sampling, viewport);
        EXPECT_EQ(p.anywhere, c.anywhere);
        EXPECT_EQ(p.magnified, c.magnified);
        double b[4];
        EXPECT_EQ(!gfx::boundsWithin(p, 0, 0, 640, 480, b), c.nowhere);
    }
}
