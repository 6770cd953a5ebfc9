#include "gfx/Random.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Puts the generator back where it was, whatever the test drew.
struct RandomStateGuard {
    std::uint32_t saved = gfx::randomState();
    ~RandomStateGuard() { gfx::setRandomState(saved); }
};

constexpr float kScale = 3.0518509e-5f;

}  // namespace

TEST(Random, SequenceFromTheInitialStateMatchesTheClassicGenerator) {
    RandomStateGuard guard;
    gfx::setRandomState(1);
    EXPECT_EQ(gfx::randomFloat(), 41.0f * kScale);
    EXPECT_EQ(gfx::randomFloat(), 18467.0f * kScale);
    EXPECT_EQ(gfx::randomFloat(), 6334.0f * kScale);
    // state <- state * 214013 + 2531011 (mod 2^32), three times from 1.
    std::uint32_t s = 1;
    for (int i = 0; i < 3; ++i) s = s * 214013u + 2531011u;
    EXPECT_EQ(gfx::randomState(), s);
    EXPECT_FLOAT_EQ(41.0f * kScale, 41.0f / 32767.0f);
}

TEST(Random, RestoringTheStateReplaysTheSequenceAndValuesStayInRange) {
    RandomStateGuard guard;
    gfx::setRandomState(0xDEADBEEFu);
    std::vector<float> first;
    for (int i = 0; i < 1000; ++i) first.push_back(gfx::randomFloat());
    gfx::setRandomState(0xDEADBEEFu);
    for (int i = 0; i < 1000; ++i) {
        const float v = gfx::randomFloat();
        ASSERT_EQ(v, first[static_cast<std::size_t>(i)]) << i;
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
}

TEST(Random, LargestValueIsOne) {
    // A state whose next step gives r = 32767: state' >> 16 must be 0x7FFF.
    RandomStateGuard guard;
    const std::uint32_t target = 0x7FFFu << 16;
    // Invert the step: state = (target - c) * a^-1 mod 2^32.
    std::uint32_t inverse = 1;
    for (int i = 0; i < 5; ++i) inverse *= 2u - 214013u * inverse;  // Newton steps for the odd multiplier
    gfx::setRandomState((target - 2531011u) * inverse);
    EXPECT_EQ(gfx::randomFloat(), 1.0f);
}
