#include "gfx/Trig.h"

#include <cstdint>
#include <cstring>

namespace gfx {
namespace {

// The polynomials and constants of one half of the table: the second entry
// negates the cosine polynomial so that quadrants 2 and 3 need no sign step.
struct SinCosTable {
    double sign[4];  // sign of the sine in quadrants 0..3
    double hpiInv;   // 2 / pi, scaled by 2^24 (the quadrant lands in bits 24..31)
    double hpi;      // pi / 2
    double c0, c1, c2, c3, c4;  // cosine polynomial
    double s1, s2, s3;          // sine polynomial
};

constexpr SinCosTable kTables[2] = {
    {{1.0, -1.0, -1.0, 1.0},
     0x1.45F306DC9C883p+23,
     0x1.921FB54442D18p0,
     0x1p0,
     -0x1.ffffffd0c621cp-2,
     0x1.55553e1068f19p-5,
     -0x1.6c087e89a359dp-10,
     0x1.99343027bf8c3p-16,
     -0x1.555545995a603p-3,
     0x1.1107605230bc4p-7,
     -0x1.994eb3774cf24p-13},
    {{1.0, -1.0, -1.0, 1.0},
     0x1.45F306DC9C883p+23,
     0x1.921FB54442D18p0,
     -0x1p0,
     0x1.ffffffd0c621cp-2,
     -0x1.55553e1068f19p-5,
     0x1.6c087e89a359dp-10,
     -0x1.99343027bf8c3p-16,
     -0x1.555545995a603p-3,
     0x1.1107605230bc4p-7,
     -0x1.994eb3774cf24p-13},
};

// 4/pi to 192 bits; each entry adds 8 new bits so that any 32-bit window
// starts at an aligned entry.
constexpr std::uint32_t kInvPio4[24] = {
    0xa2,       0xa2f9,     0xa2f983,   0xa2f9836e, 0xf9836e4e, 0x836e4e44, 0x6e4e4415, 0x4e441529,
    0x441529fc, 0x1529fc27, 0x29fc2757, 0xfc2757d1, 0x2757d1f5, 0x57d1f534, 0xd1f534dd, 0xf534ddc0,
    0x34ddc0db, 0xddc0db62, 0xc0db6295, 0xdb629599, 0x6295993c, 0x95993c43, 0x993c4390, 0x3c439041,
};

constexpr double kPi63 = 0x1.921FB54442D18p-62;  // 2 pi / 2^64
constexpr float kPio4 = 0x1.921FB6p-1f;           // pi / 4
constexpr float kTiny = 0x1p-12f;                 // below: sin x = x, cos x = 1 in float
constexpr float kFastLimit = 120.0f;              // the one-step reduction holds below
// pi/2 as the double in the table, split into its top 45 bits and the rest
// (8 bits), so that either part times a quadrant number below 2^7 is exact.
constexpr double kHpiHigh = 0x1.921FB54442Dp0;
constexpr double kHpiLow = 0x1.921FB54442D18p0 - kHpiHigh;

std::uint32_t bitsOf(float x) {
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// The top 12 bits of |x|'s representation (exponent and the fraction's top
// 4 bits): compares magnitudes of finite floats and finds Inf / NaN.
std::uint32_t absTop12(float x) { return (bitsOf(x) >> 20) & 0x7ff; }

// x - n pi/2 for the nearest quadrant n (stored in *quadrant), |x| < 120.
// pi/2 as a double holds 55 bits; the worst cancellation (near 6 pi/4)
// leaves enough of them for a float result.
double reduceFast(double x, const SinCosTable& table, int* quadrant) {
    const double r = x * table.hpiInv;
    const int n = (static_cast<std::int32_t>(r) + 0x800000) >> 24;
    *quadrant = n;
    // x - n pi/2 rounded once, as a fused multiply-add would give it, in
    // plain double steps: |n| <= 77 has 7 bits, so n times pi/2's top 45
    // bits and n times its low 8 bits are exact, and x - n hi is exact too
    // (x lies within a factor 2 of n hi). Only the last subtraction rounds.
    const double nd = n;
    return (x - nd * kHpiHigh) - nd * kHpiLow;
}

// The same for any finite |x| >= 2, from the float's bits (the sign is left
// out): the 32 x 96 bit product with 4/pi gives the exact fixed-point
// remainder, accurate to 33 bits as a double.
double reduceLarge(std::uint32_t xi, int* quadrant) {
    const std::uint32_t* arr = &kInvPio4[(xi >> 26) & 15];
    const int shift = (xi >> 23) & 7;
    xi = (xi & 0xffffff) | 0x800000;
    xi <<= shift;

    std::uint64_t res0 = static_cast<std::uint32_t>(xi * arr[0]);
    const std::uint64_t res1 = static_cast<std::uint64_t>(xi) * arr[4];
    const std::uint64_t res2 = static_cast<std::uint64_t>(xi) * arr[8];
    res0 = (res2 >> 32) | (res0 << 32);
    res0 += res1;

    const std::uint64_t n = (res0 + (1ULL << 61)) >> 62;
    res0 -= n << 62;
    const double r = static_cast<double>(static_cast<std::int64_t>(res0));
    *quadrant = static_cast<int>(n);
    return r * kPi63;
}

// The sine polynomial of x (x2 = x * x) for an even quadrant, the cosine
// polynomial for an odd one; rounded once to float.
float poly(double x, double x2, const SinCosTable& p, int quadrant) {
    if ((quadrant & 1) == 0) {
        const double x3 = x * x2;
        const double s1 = p.s2 + x2 * p.s3;
        const double x7 = x3 * x2;
        const double s = x + x3 * p.s1;
        return static_cast<float>(s + x7 * s1);
    }
    const double x4 = x2 * x2;
    const double c2 = p.c3 + x2 * p.c4;
    const double c1 = p.c0 + x2 * p.c1;
    const double x6 = x4 * x2;
    const double c = c1 + x4 * p.c2;
    return static_cast<float>(c + x6 * c2);
}

// sin (cosine = false) or cos (cosine = true) of y.
float sineOrCosine(float y, bool cosine) {
    const int shift = cosine ? 1 : 0;  // cos x is the sine polynomial a quadrant on
    double x = y;
    if (absTop12(y) < absTop12(kPio4)) {
        if (absTop12(y) < absTop12(kTiny)) return cosine ? 1.0f : y;
        return poly(x, x * x, kTables[0], shift);
    }
    int n = 0;
    int signedQuadrant = 0;
    if (absTop12(y) < absTop12(kFastLimit)) {
        x = reduceFast(x, kTables[0], &n);
        signedQuadrant = n;
    } else if (absTop12(y) < 0x7f8) {
        const std::uint32_t xi = bitsOf(y);
        x = reduceLarge(xi, &n);
        signedQuadrant = n + static_cast<int>(xi >> 31);  // the original sign
    } else {
        return y - y;  // Inf or NaN: NaN
    }
    const double s = kTables[0].sign[signedQuadrant & 3];
    const SinCosTable& p = (signedQuadrant & 2) != 0 ? kTables[1] : kTables[0];
    return poly(x * s, x * x, p, n ^ shift);
}

}  // namespace

float sine(float x) { return sineOrCosine(x, false); }
float cosine(float x) { return sineOrCosine(x, true); }

}  // namespace gfx
