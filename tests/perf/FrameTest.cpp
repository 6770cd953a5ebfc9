// The frame step over every scene and effect type: no heap allocation once
// warm, and pictures that stay exactly what they were (checksums taken from
// the renderer before any speed work, on this machine's llvmpipe).
#include "FrameAllocations.h"

#include "platform/Gl.h"
#include "platform/Platform.h"
#include "support/BundledDemo.h"
#include "support/GlTest.h"
#include "timeline/Demo.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFps = 30;

// The stretches of the fixture timeline that are drawn: each runs frame by
// frame at kFps, as the program's frame-rate-dependent steps need.
struct Stretch {
    double from, to;
};
// Between them they cover every scene type and every element of ScenePlano's
// timeline (circling particles and ring groups at 36 s; swarm, squares,
// lines and the particle line at 50 s; the cube grid and zoom at 107 s; the
// third picture set at 150 s; z roll, rings and copies at 165 s; the year
// picture and credits at 192 s).
constexpr Stretch kStretches[] = {{0.0, 3.0},     {36.0, 37.0},   {50.0, 52.0}, {107.0, 108.0},
                                  {150.0, 150.7}, {165.0, 166.0}, {192.0, 194.0}};

int* volatile gKeep = nullptr;

class FrameTest : public testsupport::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        demo_ = testsupport::bundledDemo();
        ASSERT_EQ(testsupport::loadScript(*demo_, testsupport::fixturePath("perf/script.xml")), 1);
        ASSERT_GT(demo_->getSceneCount(), 0);
    }
    void TearDown() override {
        demo_.reset();
        GlTest::TearDown();
    }

    // Every frame time of the stretches, in order.
    static std::vector<float> frameTimes() {
        std::vector<float> times;
        for (const Stretch& s : kStretches) {
            for (int k = 0; s.from + static_cast<double>(k) / kFps < s.to; ++k) {
                times.push_back(static_cast<float>(s.from + static_cast<double>(k) / kFps));
            }
        }
        return times;
    }

    std::unique_ptr<timeline::Demo> demo_;
};

// Once every scene and effect has drawn its first frame, further frames make
// no C++ heap allocation: the whole timeline is drawn three times and only
// the third pass is counted, frame by frame, so a failure names the time.
// Two warm passes: the GL driver compiles (with LLVM, through operator new) a
// shader variant the first time it meets a state combination, and some are
// met only where the timeline wraps from its last frame to its first.
TEST_F(FrameTest, WarmFramesAllocateNothing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer owns operator new: nothing can be counted in this build";
#endif
    constexpr int kWarmPasses = 2;
    const std::vector<float> times = frameTimes();
    for (int pass = 0; pass < kWarmPasses; ++pass) {
        for (float t : times) {
            demo_->render(t);
            testsupport::swapGlBuffers();
        }
    }
    // The counter itself sees an allocation made while it counts.
    perftest::startCounting();
    gKeep = new int(1);
    ASSERT_EQ(perftest::stopCounting(), 1);
    delete gKeep;
    int allocatingFrames = 0;
    for (float t : times) {
        perftest::startCounting();
        demo_->render(t);
        const long n = perftest::stopCounting();
        testsupport::swapGlBuffers();
        if (n != 0 && ++allocatingFrames <= 5) ADD_FAILURE() << n << " allocations in the frame at t = " << t;
    }
    EXPECT_EQ(allocatingFrames, 0);
    EXPECT_EQ(testsupport::drainGlErrors(), 0u);
}

// Checksums of every 15th frame (rows bottom first, RGBA), recorded from the
// renderer as it was before display lists and vertex arrays: speed work must
// not change a pixel. A frame is recorded again only when a fix of what the
// frame should show changes it. Set MORUN_PRINT_FRAME_SUMS=1 to print the table.
TEST_F(FrameTest, PicturesMatchTheRecordedChecksums) {
    static const std::uint64_t kExpected[] = {
#include "FrameChecksums.inc"
    };
    const bool print = std::getenv("MORUN_PRINT_FRAME_SUMS") != nullptr;
    const std::vector<float> times = frameTimes();
    std::size_t checked = 0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        demo_->render(times[i]);
        glFinish();
        if (i % 15 == 0) {
            const std::uint64_t sum = testsupport::fnv1a(testsupport::readPixels(0, 0, 640, 480));
            if (print) std::printf("0x%016llxull,  // t = %.3f\n", static_cast<unsigned long long>(sum), times[i]);
            if (!print) {
                ASSERT_LT(checked, std::size(kExpected));
                EXPECT_EQ(sum, kExpected[checked]) << "frame at t = " << times[i];
            }
            ++checked;
        }
        testsupport::swapGlBuffers();
    }
    if (!print) {
        EXPECT_EQ(checked, std::size(kExpected));
    }
}

}  // namespace
