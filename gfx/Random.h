// A sequence of random numbers: a linear congruential generator that behaves
// like the classic C library rand() and is never seeded, so every run draws
// the same sequence. A timeline owns one (render/RunState.h) and all its
// callers (particles, scenes) share it; the order of their calls decides
// which numbers each gets.
#pragma once

#include <cstdint>

namespace gfx {

class Random {
public:
    static constexpr std::uint32_t kStartState = 1;  // the state of a fresh sequence

    // The next value r (0 to 32767) of the generator, scaled by the float
    // nearest to 1/32767: a float from 0 to 1, both ends included. The first
    // three values of a fresh sequence are 41/32767, 18467/32767 and
    // 6334/32767.
    float next();

    // The generator's state. Tests read it to observe the sequence and put
    // it back to replay it.
    std::uint32_t state() const { return state_; }
    void setState(std::uint32_t state) { state_ = state; }

private:
    std::uint32_t state_ = kStartState;
};

}  // namespace gfx
