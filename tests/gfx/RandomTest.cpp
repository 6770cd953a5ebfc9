#include "gfx/Random.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr float kScale = 3.0518509e-5f;

}  // namespace

TEST(Random, SequenceFromTheInitialStateMatchesTheClassicGenerator) {
    gfx::Random random;  // a fresh sequence: state 1
    EXPECT_EQ(random.next(), 41.0f * kScale);
    EXPECT_EQ(random.next(), 18467.0f * kScale);
    EXPECT_EQ(random.next(), 6334.0f * kScale);
    // state <- state * 214013 + 2531011 (mod 2^32), three times from 1.
    std::uint32_t s = 1;
    for (int i = 0; i < 3; ++i) s = s * 214013u + 2531011u;
    EXPECT_EQ(random.state(), s);
    EXPECT_FLOAT_EQ(41.0f * kScale, 41.0f / 32767.0f);
}

TEST(Random, RestoringTheStateReplaysTheSequenceAndValuesStayInRange) {
    gfx::Random random;
    random.setState(0xDEADBEEFu);
    std::vector<float> first;
    for (int i = 0; i < 1000; ++i) first.push_back(random.next());
    random.setState(0xDEADBEEFu);
    for (int i = 0; i < 1000; ++i) {
        const float v = random.next();
        ASSERT_EQ(v, first[static_cast<std::size_t>(i)]) << i;
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
}

TEST(Random, LargestValueIsOne) {
    // A state whose next step gives r = 32767: state' >> 16 must be 0x7FFF.
    gfx::Random random;
    const std::uint32_t target = 0x7FFFu << 16;
    // Invert the step: state = (target - c) * a^-1 mod 2^32.
    std::uint32_t inverse = 1;
    for (int i = 0; i < 5; ++i) inverse *= 2u - 214013u * inverse;  // Newton steps for the odd multiplier
    random.setState((target - 2531011u) * inverse);
    EXPECT_EQ(random.next(), 1.0f);
}
