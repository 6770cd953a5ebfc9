#include "app/LoadingBar.h"

#include "platform/Gl.h"
#include "platform/Platform.h"
#include "support/GlTest.h"
#include "timeline/Demo.h"

#include <gtest/gtest.h>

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
