#include "gfx/Trig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

std::uint32_t bits(float x) {
    std::uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

float fromBits(std::uint32_t b) {
    float x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// Distance in units in the last place between two finite floats of the same sign.
std::int64_t ulps(float a, float b) {
    return std::abs(static_cast<std::int64_t>(bits(a)) - static_cast<std::int64_t>(bits(b)));
}

struct Case {
    float x, sine, cosine;
};

// The exact bits every build must give: those of glibc 2.36's sinf / cosf on
// x86-64 (where it multiply-adds fused). 78.2 and 131.2 are the scene's
// arguments whose sine the 64-bit Windows runtime rounds to the neighbour
// (it is then the nearer one: both results lie within 0.56 ULP); the
// arguments near multiples of pi/2 are where a reduction rounded twice
// (x - n pi/2 without a fused step) gave the neighbour too.
const Case kCases[] = {
    {0x0p+0f, 0x0p+0f, 0x1p+0f},
    {-0x0p+0f, -0x0p+0f, 0x1p+0f},
    {0x1p-13f, 0x1p-13f, 0x1p+0f},                          // sin x = x, cos x = 1
    {0x1p-1f, 0x1.eaee88p-2f, 0x1.c1528p-1f},
    {0x1.9p-1f, 0x1.6888a4p-1f, 0x1.6b899p-1f},             // just below pi/4
    {0x1p+0f, 0x1.aed548p-1f, 0x1.14a28p-1f},
    {0x1p+1f, 0x1.d18f6ep-1f, -0x1.aa2266p-2f},
    {0x1.921fb6p+1f, -0x1.777a5cp-24f, -0x1p+0f},           // the float nearest pi
    {-0x1p+2f, 0x1.837b9ep-1f, -0x1.4eaa6p-1f},
    {0x1.1475f6p+4f, -0x1p+0f, 0x1.4b089p-15f},             // near 11 pi/2
    {0x1.1475b6p+4f, -0x1p+0f, -0x1.69eeep-16f},
    {0x1.78edb2p+4f, -0x1.ffffp-1f, -0x1.007ed6p-8f},
    {0x1.ab6152p+5f, -0x1.fa1152p-7f, -0x1.fff05ep-1f},
    {0x1.46b80ep+6f, -0x1.b54768p-10f, 0x1.ffffd2p-1f},
    {0x1.91999ap+5f, -0x1.0c057ap-4f, 0x1.fee718p-1f},      // 50.2
    {0x1.38ccccp+6f, 0x1.555102p-2f, -0x1.e2b8a2p-1f},      // 78.2
    {0x1.066666p+7f, -0x1.5bd58p-1f, 0x1.77b4eap-1f},       // 131.2: the large reduction
    {-0x1.066666p+7f, 0x1.5bd58p-1f, 0x1.77b4eap-1f},
    {0x1.df999ap+6f, 0x1.fc57fep-2f, 0x1.bc749ap-1f},       // 119.9
    {0x1.ep+6f, 0x1.2945dep-1f, 0x1.a0dc54p-1f},            // 120
    {0x1.908p+8f, -0x1.ff4784p-1f, -0x1.b27da8p-5f},
    {0x1.9eb0a8p+6f, 0x1.5dcc9cp-15f, -0x1p+0f},
    {0x1.86ap+16f, 0x1.24daaap-5f, -0x1.ffac38p-1f},
    {-0x1.c9c38p+24f, -0x1.eda27cp-1f, -0x1.0fccbap-2f},
    {0x1.93e594p+99f, -0x1.95136p-1f, -0x1.392444p-1f},
};

TEST(Trig, GivesTheSameBitsOnEverySystem) {
    for (const Case& c : kCases) {
        EXPECT_EQ(bits(gfx::sine(c.x)), bits(c.sine)) << "sine(" << std::hexfloat << c.x << ") = " << gfx::sine(c.x);
        EXPECT_EQ(bits(gfx::cosine(c.x)), bits(c.cosine))
            << "cosine(" << std::hexfloat << c.x << ") = " << gfx::cosine(c.x);
    }
}

TEST(Trig, WithinOneUlpOfTheDoubleResultAndSymmetric) {
    // Every 997th float from 2^-12 up to 2^20 (both reductions and the small
    // range): within one ULP of the double sine rounded to float, odd and even.
    const std::uint32_t first = bits(0x1p-12f), last = bits(0x1p+20f);
    constexpr std::uint32_t kStride = 997;
    int checked = 0;
    for (std::uint32_t b = first; b < last; b += kStride) {
        const float x = fromBits(b);
        const float s = gfx::sine(x), c = gfx::cosine(x);
        const float refS = static_cast<float>(std::sin(static_cast<double>(x)));
        const float refC = static_cast<float>(std::cos(static_cast<double>(x)));
        // Near a zero the result's own ULP is tiny; compare there absolutely.
        if (std::fabs(refS) > 0x1p-20f) ASSERT_LE(ulps(s, refS), 1) << std::hexfloat << "sine(" << x << ")";
        else ASSERT_NEAR(s, refS, 0x1p-44f) << std::hexfloat << "sine(" << x << ")";
        if (std::fabs(refC) > 0x1p-20f) ASSERT_LE(ulps(c, refC), 1) << std::hexfloat << "cosine(" << x << ")";
        else ASSERT_NEAR(c, refC, 0x1p-44f) << std::hexfloat << "cosine(" << x << ")";
        ASSERT_EQ(bits(gfx::sine(-x)), bits(-s)) << std::hexfloat << x;
        ASSERT_EQ(bits(gfx::cosine(-x)), bits(c)) << std::hexfloat << x;
        ++checked;
    }
    EXPECT_GT(checked, 200000);
}

TEST(Trig, InfinityAndNanGiveNan) {
    for (float x : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_TRUE(std::isnan(gfx::sine(x))) << x;
        EXPECT_TRUE(std::isnan(gfx::cosine(x))) << x;
    }
}

}  // namespace
