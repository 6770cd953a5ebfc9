// The picture at another size is the same picture: frames of the bundled
// production and of the fixture production (every scene and effect type)
// drawn at 1280 x 960 and box-filtered 2 x 2 down to 640 x 480 match the
// frames drawn at 640 x 480. A window-pixel quantity left unscaled (a copy
// taking a corner of the picture, a viewport that stays 640 x 480, a line
// width) shows as a large difference. And at 1920 x 1080 the picture lies
// between two black 240-pixel columns, whatever the scenes clear or blend.
#include "capture/Capture.h"
#include "platform/Gl.h"
#include "platform/Platform.h"
#include "support/BundledDemo.h"
#include "support/GlTest.h"
#include "timeline/Demo.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFps = 30;
constexpr double kStretchLength = 0.3;  // frames drawn before each compared frame

// Tolerances of a 1280 x 960 frame filtered down against the 640 x 480 one
// (RGB; the screen shows no alpha). Rasterisation differs at the finer grid
// (edges, thin lines, texture sampling), so single pixels may differ a lot;
// an unscaled quantity moves or cuts whole regions and fails both bounds.
constexpr double kMaxMeanDifference = 8.0;    // per channel, of 255, over one frame
constexpr int kLargeDifference = 48;          // a channel differing by more than this...
constexpr double kMaxLargeShare = 0.07;       // ...in at most this share of the pixels

struct Production {
    const char* name;
    std::string script;
    std::vector<double> times;  // each compared frame ends a stretch of kStretchLength
};

std::vector<Production> productions() {
    Production bundled{"bundled", std::string(MORUN_SOURCE_DIR) + "/data/script.xml", {}};
    // Every 12 s across the whole timeline (about 200 s), off the beat grid.
    for (double t = 4.3; t < 200.0; t += 12.0) bundled.times.push_back(t);
    Production fixture{"fixture", testsupport::fixturePath("perf/script.xml"),
                       {1.3, 2.6, 3.4, 36.6, 51.2, 107.6, 150.6, 165.6, 193.2, 193.6}};
    return {bundled, fixture};
}

struct Comparison {
    double mean[3] = {0, 0, 0};
    double largeShare = 0;
};

class ScaleConsistencyTest : public testsupport::GlTest {
protected:
    void TearDown() override {
        demo_.reset();
        testsupport::ensureGlContext();
        GlTest::TearDown();
    }

    // Loads the production afresh for a drawable of width x height and draws
    // each stretch frame by frame; returns the read-back of each stretch's
    // last frame (the whole drawable, RGBA rows bottom first).
    std::vector<std::vector<std::uint8_t>> draw(const Production& p, int width, int height) {
        std::vector<std::vector<std::uint8_t>> frames;
        if (!testsupport::useGlWindowOfSize(width, height)) return frames;
        testsupport::resetGlState();
        demo_.reset();
        demo_ = testsupport::bundledDemo();
        demo_->setDrawableSize(width, height);
        if (testsupport::loadScript(*demo_, p.script) != 1) {
            ADD_FAILURE() << p.name << ": the script did not load";
            return frames;
        }
        for (double end : p.times) {
            const int count = static_cast<int>(kStretchLength * kFps);
            for (int k = count; k >= 0; --k) {
                demo_->render(static_cast<float>(end - static_cast<double>(k) / kFps));
                if (k > 0) testsupport::swapGlBuffers();
            }
            glFinish();
            frames.push_back(testsupport::readPixels(0, 0, width, height));
            testsupport::swapGlBuffers();
        }
        EXPECT_EQ(testsupport::drainGlErrors(), 0u) << p.name << " at " << width << "x" << height;
        return frames;
    }

    std::unique_ptr<timeline::Demo> demo_;
};

Comparison compareHalved(const std::vector<std::uint8_t>& small, const std::vector<std::uint8_t>& big) {
    Comparison c;
    constexpr int kW = 640, kH = 480;
    long long large = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            bool isLarge = false;
            for (int ch = 0; ch < 3; ++ch) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy) {
                    for (int dx = 0; dx < 2; ++dx) {
                        sum += big[((static_cast<std::size_t>(2 * y + dy) * (2 * kW)) + 2 * x + dx) * 4 + ch];
                    }
                }
                const double filtered = sum / 4.0;
                const double d = std::fabs(filtered - small[(static_cast<std::size_t>(y) * kW + x) * 4 + ch]);
                c.mean[ch] += d;
                if (d > kLargeDifference) isLarge = true;
            }
            if (isLarge) ++large;
        }
    }
    for (double& m : c.mean) m /= static_cast<double>(kW) * kH;
    c.largeShare = static_cast<double>(large) / (static_cast<double>(kW) * kH);
    return c;
}

void dumpPair(const char* dir, const char* name, double t, const std::vector<std::uint8_t>& small,
              const std::vector<std::uint8_t>& big) {
    std::vector<std::uint8_t> a(640 * 480 * 4), b(640 * 480 * 4);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            for (int ch = 0; ch < 4; ++ch) {
                int sum = 0;
                for (int d = 0; d < 4; ++d) sum += big[((static_cast<std::size_t>(2 * y + d / 2) * 1280) + 2 * x + d % 2) * 4 + ch];
                b[((479 - y) * 640 + x) * 4 + ch] = static_cast<std::uint8_t>(sum / 4);
                a[((479 - y) * 640 + x) * 4 + ch] = small[(static_cast<std::size_t>(y) * 640 + x) * 4 + ch];
            }
        }
    }
    char path[512];
    std::snprintf(path, sizeof path, "%s/%s_%05.1f_a.png", dir, name, t);
    app::writePng(path, a.data(), 640, 480);
    std::snprintf(path, sizeof path, "%s/%s_%05.1f_b.png", dir, name, t);
    app::writePng(path, b.data(), 640, 480);
}

TEST_F(ScaleConsistencyTest, FramesAtTwiceTheSizeFilterDownToTheSameFrames) {
    const bool print = std::getenv("MORUN_PRINT_SCALE_FIGURES") != nullptr;
    for (const Production& p : productions()) {
        const auto small = draw(p, 640, 480);
        const auto big = draw(p, 1280, 960);
        ASSERT_EQ(small.size(), p.times.size()) << p.name;
        ASSERT_EQ(big.size(), p.times.size()) << p.name;
        for (std::size_t i = 0; i < p.times.size(); ++i) {
            const Comparison c = compareHalved(small[i], big[i]);
            if (const char* dump = std::getenv("MORUN_SCALE_DUMP")) dumpPair(dump, p.name, p.times[i], small[i], big[i]);
            if (print) {
                std::printf("%s t = %6.1f  mean |d| r %.3f g %.3f b %.3f  share > %d: %.4f\n", p.name, p.times[i],
                            c.mean[0], c.mean[1], c.mean[2], kLargeDifference, c.largeShare);
            }
            for (int ch = 0; ch < 3; ++ch) {
                EXPECT_LE(c.mean[ch], kMaxMeanDifference) << p.name << " at t = " << p.times[i] << ", channel " << ch;
            }
            EXPECT_LE(c.largeShare, kMaxLargeShare) << p.name << " at t = " << p.times[i];
        }
    }
}

// The bars lie outside the picture and stay black: the fixture's stretches
// clear, flash and blend over the whole picture (the flash quad overhangs it).
TEST_F(ScaleConsistencyTest, BarsBesideAWidePictureStayBlack) {
    constexpr int kW = 1920, kH = 1080, kBar = 240;
    const Production fixture = productions()[1];
    const auto frames = draw(fixture, kW, kH);
    ASSERT_EQ(frames.size(), fixture.times.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::vector<std::uint8_t>& f = frames[i];
        long long barNonBlack = 0, pictureLit = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const std::uint8_t* p = &f[(static_cast<std::size_t>(y) * kW + x) * 4];
                const bool lit = p[0] != 0 || p[1] != 0 || p[2] != 0;
                if (x < kBar || x >= kW - kBar) barNonBlack += lit ? 1 : 0;
                else pictureLit += lit ? 1 : 0;
            }
        }
        EXPECT_EQ(barNonBlack, 0) << "t = " << fixture.times[i];
        EXPECT_GT(pictureLit, 0) << "t = " << fixture.times[i];
    }
}

}  // namespace
