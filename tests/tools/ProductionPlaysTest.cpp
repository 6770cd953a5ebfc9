// The bundled script loaded into a Demo on the headless GL context and drawn
// around every moment where something changes: section boundaries, the
// weird-blur break, the trails, the scroller and the end. Whatever scenes the
// factory knows, the frames must raise no GL error and no message box.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DataFiles.h"
#include "support/BundledDemo.h"
#include "support/GlTest.h"
#include "platform/Gl.h"
#include "platform/Platform.h"
#include "timeline/Demo.h"

namespace {

constexpr double kFirstSection = 7.151;
constexpr double kSection = 32 * 60.0 / 135.0;
constexpr double kFrameStep = 1.0 / 15.0;

class ProductionPlays : public testsupport::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        demo_ = testsupport::bundledDemo();
    }

    // Draws frames from `from` to `to` as the frame step would, checking GL.
    void play(double from, double to) {
        for (double t = from; t < to; t += kFrameStep) {
            demo_->render(static_cast<float>(t));
            ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "at t = " << t;
        }
    }

    std::unique_ptr<timeline::Demo> demo_;
};

TEST_F(ProductionPlays, LoadsAndDrawsAroundEveryChangeWithoutGlErrors) {
    ASSERT_EQ(testsupport::loadScript(*demo_, datafiles::dataPath("script.xml")), 1);
    EXPECT_EQ(demo_->getSceneCount(), 7);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "while the scenes loaded";

    play(0.2, 1.0);
    for (int k = 0; k <= 13; ++k) {
        const double boundary = kFirstSection + k * kSection;
        play(boundary - 0.5, boundary + 0.5);
    }
    play(49.7, 50.5);    // the scroller enters
    play(133.9, 135.5);  // the weird-blur break and the return after it
    play(199.0, 201.3);  // the end of the track
    EXPECT_TRUE(boxes.empty()) << boxes.front().caption << ": " << boxes.front().text;
}

// A white accent flash lies over the whole frame on the first beat of a
// section and is gone a few frames later.
TEST_F(ProductionPlays, AccentFlashCoversTheFrameOnTheSectionBeat) {
    ASSERT_EQ(testsupport::loadScript(*demo_, datafiles::dataPath("script.xml")), 1);

    const double onBeat = kFirstSection + 2 * kSection + 0.02;
    play(onBeat - 0.3, onBeat - 0.01);
    demo_->render(static_cast<float>(onBeat));
    const std::vector<std::uint8_t> lit = testsupport::readPixels(320, 240, 1, 1);
    EXPECT_GE(lit[0], 170);
    EXPECT_GE(lit[1], 170);
    EXPECT_GE(lit[2], 170);
}

}  // namespace
