/*
 * Measures how far two pictures differ, channel by channel, and loads the production for each test
 * in grid motion. SetUp picks the motion before it loads, and a test body runs only once that load
 * has returned 1.
 */
#include "support/GridProduction.h"

#include "timeline/Motion.h"

#include <algorithm>
#include <cstdlib>

namespace testsupport {

PictureDifference pictureDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    constexpr int kFarthest = 255;
    if (a.size() != b.size() || a.empty()) return {kFarthest, kFarthest};
    PictureDifference d;
    std::uint64_t sum = 0;
    std::size_t channels = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Pixels are four bytes each, so alpha sits at indexes 3, 7, 11.
        if (i % 4 == 3) continue;
        const int v = std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
        sum += static_cast<std::uint64_t>(v);
        d.worst = std::max(d.worst, v);
        ++channels;
    }
    d.mean = static_cast<double>(sum) / static_cast<double>(channels);
    return d;
}

void GridProductionTest::SetUp() {
    GlTest::SetUp();
    production_.setMotion(timeline::MotionMode::Grid);
    ASSERT_EQ(production_.load(), 1);
}

}  // namespace testsupport
