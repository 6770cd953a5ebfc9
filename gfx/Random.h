// The program's one source of random numbers: a linear congruential generator
// that behaves like the classic C library rand() and is never seeded, so every
// run draws the same sequence. All callers (particles, scenes) share the one
// state; the order of their calls decides which numbers each gets.
#pragma once

#include <cstdint>

namespace gfx {

// The next value r (0 to 32767) of the generator, scaled by the float nearest
// to 1/32767: a float from 0 to 1, both ends included. The first three values
// of a run are 41/32767, 18467/32767 and 6334/32767.
float randomFloat();

// The generator's state (1 at program start). Tests and the capture mode read
// it to observe the sequence and put it back to replay it.
std::uint32_t randomState();
void setRandomState(std::uint32_t state);

}  // namespace gfx
