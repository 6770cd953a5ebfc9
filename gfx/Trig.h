// Sine and cosine, the same bits on every system and compiler.
//
// The scenes' float sines and cosines (positions of squares, lines, the
// particle emitter, the cube grid's wave) go through these instead of the C
// library's sinf / cosf: each C library rounds some results differently
// (64-bit Windows' runtime takes sinf as the x87 sine of the double, rounded
// twice; glibc computes a polynomial in double), and one last bit is enough to
// move an edge pixel. These are plain IEEE double arithmetic (no x87, no
// fused multiply-add: the unit builds with -ffp-contract=off), so every build
// computes the same result.
//
// The algorithm is the one of Arm's optimized-routines sinf / cosf (MIT
// licence), which glibc 2.28 and later uses too: the argument is reduced to
// [-pi/4, pi/4] in double (one multiply-subtract by pi/2 below 120, the exact
// 4/pi fixed-point product above), then a polynomial of degree 7 (sine) or 8
// (cosine) is evaluated in double and rounded once to float. Error below
// 0.561 ULP, so a result is the correctly rounded one or its neighbour; on
// the arguments the production uses it gives glibc's bits.
#pragma once

namespace gfx {

// sin(x) and cos(x) for a float x in radians; NaN for infinite or NaN x.
float sine(float x);
float cosine(float x);

// The same for doubles (the angles of circles, discs and the field of view):
// FreeBSD's msun kernels with a Cody-Waite reduction, below 1 ULP for
// |x| < 2^20 pi/2 (beyond, deterministic but not accurate). Their results
// differ from glibc's sin / cos in the last bit now and then, which a float
// made from them keeps only in about one case in 2^29.
double sine(double x);
double cosine(double x);

}  // namespace gfx
