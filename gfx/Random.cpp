#include "gfx/Random.h"

namespace gfx {
namespace {

constexpr std::uint32_t kMultiplier = 214013u;
constexpr std::uint32_t kIncrement = 2531011u;
constexpr int kValueShift = 16;
constexpr std::uint32_t kValueMask = 0x7FFFu;
constexpr float kScale = 3.0518509e-5f;  // the float nearest to 1/32767

}  // namespace

float Random::next() {
    state_ = state_ * kMultiplier + kIncrement;  // modulo 2^32 by unsigned wrap-around
    const std::uint32_t r = (state_ >> kValueShift) & kValueMask;
    return static_cast<float>(r) * kScale;
}

}  // namespace gfx
