// Follows Arm's optimized-routines and FreeBSD's msun; their notices are in THIRD-PARTY-NOTICES.txt.
#include "gfx/Trig.h"

#include <cmath>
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

namespace {

// --- double ---------------------------------------------------------------
// The kernels of FreeBSD's msun (as musl carries them; Sun's free licence:
// "Developed at SunPro, a Sun Microsystems, Inc. business. Permission to use,
// copy, modify, and distribute this software is freely granted, provided that
// this notice is preserved."): polynomials of degree 13 (sine) and 14
// (cosine) on [-pi/4, pi/4], the argument given as a head and a tail.

constexpr double kS1 = -1.66666666666666324348e-01;
constexpr double kS2 = 8.33333333332248946124e-03;
constexpr double kS3 = -1.98412698298579493134e-04;
constexpr double kS4 = 2.75573137070700676789e-06;
constexpr double kS5 = -2.50507602534068634195e-08;
constexpr double kS6 = 1.58969099521155010221e-10;

constexpr double kC1 = 4.16666666666666019037e-02;
constexpr double kC2 = -1.38888888888741095749e-03;
constexpr double kC3 = 2.48015872894767294178e-05;
constexpr double kC4 = -2.75573143513906633035e-07;
constexpr double kC5 = 2.08757232129817482790e-09;
constexpr double kC6 = -1.13596475577881948265e-11;

// sin(x + y) for |x| <= pi/4 and a tail y much smaller than x; without a
// tail (an argument that needed no reduction) the shorter sum.
double kernelSin(double x, double y, bool hasTail = true) {
    const double z = x * x;
    const double w = z * z;
    const double r = kS2 + z * (kS3 + z * kS4) + z * w * (kS5 + z * kS6);
    const double v = z * x;
    if (!hasTail) return x + v * (kS1 + z * r);
    return x - ((z * (0.5 * y - v * r) - y) - v * kS1);
}

// cos(x + y), the same range.
double kernelCos(double x, double y) {
    const double z = x * x;
    double w = z * z;
    const double r = z * (kC1 + z * (kC2 + z * kC3)) + w * w * (kC4 + z * (kC5 + z * kC6));
    const double hz = 0.5 * z;
    w = 1.0 - hz;
    return w + (((1.0 - w) - hz) + (z * r - x * y));
}

// pi/2 in three 33-bit parts and their tails (Cody and Waite's reduction).
constexpr double kInvPio2 = 6.36619772367581382433e-01;
constexpr double kPio2_1 = 1.57079632673412561417e+00;
constexpr double kPio2_1t = 6.07710050650619224932e-11;
constexpr double kPio2_2 = 6.07710050630396597660e-11;
constexpr double kPio2_2t = 2.02226624879595063154e-21;
constexpr double kPio2_3 = 2.02226624871116645580e-21;
constexpr double kPio2_3t = 8.47842766036889956997e-32;
constexpr double kPio4Double = 0x1.921fb54442d18p-1;
constexpr double kToInt = 0x1.8p52;     // adding and subtracting it rounds to an integer
constexpr double kMediumLimit = 0x1.921fb54442d18p20;  // 2^20 pi/2: the reduction holds below
constexpr double kTwoPi = 0x1.921fb54442d18p2;

int exponentOf(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return static_cast<int>((bits >> 52) & 0x7ff);
}

// x - n pi/2 = y[0] + y[1] with |y[0]| <= pi/4 (about), returns n; good to
// 151 bits below 2^20 pi/2. Beyond, x is first taken modulo the double 2 pi
// (exact, but the double's error times x / 2 pi makes the result
// meaningless there: deterministic, not accurate; nothing draws with such
// angles).
int reducePio2(double x, double* y) {
    if (std::fabs(x) >= kMediumLimit) x = std::fmod(x, kTwoPi);
    double fn = x * kInvPio2 + kToInt - kToInt;
    int n = static_cast<int>(fn);
    double r = x - fn * kPio2_1;
    double w = fn * kPio2_1t;
    // Only with directed rounding; kept for the same result in every mode.
    if (r - w < -kPio4Double) {
        --n;
        --fn;
        r = x - fn * kPio2_1;
        w = fn * kPio2_1t;
    } else if (r - w > kPio4Double) {
        ++n;
        ++fn;
        r = x - fn * kPio2_1;
        w = fn * kPio2_1t;
    }
    y[0] = r - w;
    const int ex = exponentOf(x);
    if (ex - exponentOf(y[0]) > 16) {  // cancellation: second round, 118 bits
        double t = r;
        w = fn * kPio2_2;
        r = t - w;
        w = fn * kPio2_2t - ((t - r) - w);
        y[0] = r - w;
        if (ex - exponentOf(y[0]) > 49) {  // third round, 151 bits
            t = r;
            w = fn * kPio2_3;
            r = t - w;
            w = fn * kPio2_3t - ((t - r) - w);
            y[0] = r - w;
        }
    }
    y[1] = (r - y[0]) - w;
    return n;
}

constexpr double kSmallSine = 0x1p-26;     // below: sin x = x
constexpr double kSmallCosine = 0x1.6a09ep-27;  // below: cos x = 1

}  // namespace

double sine(double x) {
    if (std::fabs(x) <= kPio4Double) return std::fabs(x) < kSmallSine ? x : kernelSin(x, 0.0, false);
    if (!std::isfinite(x)) return x - x;
    double y[2];
    switch (reducePio2(x, y) & 3) {
    case 0: return kernelSin(y[0], y[1]);
    case 1: return kernelCos(y[0], y[1]);
    case 2: return -kernelSin(y[0], y[1]);
    default: return -kernelCos(y[0], y[1]);
    }
}

double cosine(double x) {
    if (std::fabs(x) <= kPio4Double) return std::fabs(x) < kSmallCosine ? 1.0 : kernelCos(x, 0.0);
    if (!std::isfinite(x)) return x - x;
    double y[2];
    switch (reducePio2(x, y) & 3) {
    case 0: return kernelCos(y[0], y[1]);
    case 1: return -kernelSin(y[0], y[1]);
    case 2: return -kernelCos(y[0], y[1]);
    default: return kernelSin(y[0], y[1]);
    }
}

}  // namespace gfx
