#include "app/LoadingBar.h"

#include "platform/Gl.h"
#include "platform/Platform.h"
#include "support/GlTest.h"
#include "timeline/Demo.h"

#include <gtest/gtest.h>

#include <vector>

using testsupport::GlTest;
using testsupport::readPixel;
using testsupport::Rgba;

namespace {

const Rgba kPink{255, 51, 153, 255};
const Rgba kBlack{0, 0, 0, 0};

// The bar draws in the picture of the timeline being built: a fresh one.
class LoadingBar : public GlTest {
protected:
    timeline::Demo demo{timeline::Demo::kDefaultWidth, timeline::Demo::kDefaultHeight};
};

}  // namespace

TEST_F(LoadingBar, BarGrowsAlongTheBottomFromTheLeftEdge) {
    struct Case {
        float percent;
        int lastPinkX;  // -1: no bar at all
    };
    // The bar lies 3 to 4 units above the bottom of a 100-unit box composed
    // with the loading frustum: rows 15 to 18 of 480.
    for (const Case c : {Case{0, -1}, Case{50, 318}, Case{100, 638}}) {
        SCOPED_TRACE(c.percent);
        glClearColor(0.3f, 0.3f, 0.3f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        app::drawLoadingBar(demo, c.percent);
        EXPECT_EQ(readPixel(0, 17), c.lastPinkX < 0 ? kBlack : kPink);
        if (c.lastPinkX >= 0) {
            EXPECT_EQ(readPixel(c.lastPinkX, 17), kPink);
            EXPECT_EQ(readPixel(c.lastPinkX, 15), kPink);
            EXPECT_EQ(readPixel(c.lastPinkX, 18), kPink);
        }
        EXPECT_EQ(readPixel(c.lastPinkX + 3, 17), kBlack);
        EXPECT_EQ(readPixel(c.lastPinkX + 3, 13), kBlack);
        EXPECT_EQ(readPixel(320, 240), kBlack);  // the rest is cleared to black
        EXPECT_EQ(readPixel(100, 19), kBlack);
    }
}

TEST_F(LoadingBar, LeavesTheLoadingFrustumAsTheBaseProjection) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glViewport(0, 0, 10, 10);
    app::drawLoadingBar(demo, 30);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, 1, 20);
    const auto expected = testsupport::getMatrix(GL_PROJECTION_MATRIX);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    EXPECT_EQ(testsupport::getMatrix(GL_PROJECTION_MATRIX), expected);
    EXPECT_EQ(testsupport::stackDepth(GL_PROJECTION_STACK_DEPTH), 1);
    EXPECT_EQ(testsupport::getInteger(GL_MATRIX_MODE), GL_MODELVIEW);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);
    EXPECT_EQ(testsupport::drainGlErrors(), 0u);
}

// A bar per event: the pictures are drawn at most once per refresh interval,
// each at the percent asked for when it is drawn; the first always is. The
// clock is the test's: 1000 bars over 0.1 s at 60 Hz draw 6 pictures (the
// first, then one per 1/60 s), at 120 Hz 12, and a display that does not say
// counts as 60 Hz.
TEST(LoadingBarPacer, DrawsAtMostOncePerRefreshInterval) {
    struct Case {
        double refreshHz;
        std::size_t pictures;
    };
    platform::setPausesEnabled(false);
    for (const Case c : {Case{60, 6}, Case{120, 12}, Case{0, 6}}) {
        SCOPED_TRACE(c.refreshHz);
        double now = 0;
        std::vector<float> drawn;
        app::LoadingBarPacer pacer(c.refreshHz, [&now] { return now; }, [&drawn](float p) { drawn.push_back(p); });
        for (int i = 0; i < 1000; ++i) {
            now = i * 0.0001;
            pacer(i * 0.1f);
        }
        ASSERT_EQ(drawn.size(), c.pictures);
        EXPECT_EQ(drawn.front(), 0.0f);
        for (std::size_t k = 1; k < drawn.size(); ++k) EXPECT_GT(drawn[k], drawn[k - 1]);
    }
    platform::setPausesEnabled(true);
}
