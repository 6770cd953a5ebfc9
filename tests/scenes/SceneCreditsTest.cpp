/*
 * Renders SceneCredits into a GL context and checks the pixels and the state it leaves behind. The
 * tests give the scene its context, run init and then render. The picture must not depend on the
 * time, the matrices must come back unchanged, and effects added to the scene are initialised but
 * not rendered.
 */
#include "SceneFixture.h"

#include "platform/Gl.h"
#include "scenes/SceneCredits.h"

namespace scenetest {
namespace {

using SceneCreditsTest = SceneGlTest;

TEST_F(SceneCreditsTest, DrawsTheSamePictureWhateverTheTime) {
    scenes::SceneCredits scene;
    scene.setContext(*demo);
    scene.init();
    glClear(GL_COLOR_BUFFER_BIT);
    scene.render(0.0f);
    // The frame at time 0 is the reference for the later ones. The pixel check below makes sure it
    // shows a drawing, as blank frames would also match each other.
    const auto first = readFrame();
    // The flat x axis runs from the centre of the screen to the right in red.
    EXPECT_EQ(testsupport::readPixel(600, 240), (testsupport::Rgba{255, 0, 0, 255}));
    for (float t : {12.5f, 58.907f, 1000.0f}) {
        SCOPED_TRACE(t);
        // render leaves the projection matrix mode current, so the state is reset to give each
        // pass the same start.
        testsupport::resetGlState();
        scene.render(t);
        EXPECT_TRUE(readFrame() == first);
    }
}

TEST_F(SceneCreditsTest, LeavesTheProjectionCurrentWithBlendingTexturingAndLightingOff) {
    scenes::SceneCredits scene;
    scene.setContext(*demo);
    scene.init();
    // Switched on beforehand, so finding them off afterwards proves that render turned them off.
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    const auto projection = testsupport::getMatrix(GL_PROJECTION_MATRIX);
    const auto modelview = testsupport::getMatrix(GL_MODELVIEW_MATRIX);
    scene.render(3.0f);
    EXPECT_EQ(testsupport::getInteger(GL_MATRIX_MODE), GL_PROJECTION);
    EXPECT_FALSE(testsupport::isEnabled(GL_BLEND));
    EXPECT_FALSE(testsupport::isEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(testsupport::isEnabled(GL_LIGHTING));
    // A depth of 1 is an empty GL matrix stack, so each push has been matched by a pop.
    EXPECT_EQ(testsupport::stackDepth(GL_PROJECTION_STACK_DEPTH), 1);
    EXPECT_EQ(testsupport::stackDepth(GL_MODELVIEW_STACK_DEPTH), 1);
    EXPECT_EQ(testsupport::getMatrix(GL_PROJECTION_MATRIX), projection);
    EXPECT_EQ(testsupport::getMatrix(GL_MODELVIEW_MATRIX), modelview);
    EXPECT_EQ(testsupport::drainGlErrors(), 0u);
}

TEST_F(SceneCreditsTest, InitInitialisesEachEffectOnceAndRenderRunsNone) {
    // The list is active from 0 to 100, so both effects are due at time 1. No renders therefore
    // means that the scene does not run them, not that they were idle.
    auto list = makeEventList({{0.0f, 100.0f}});
    CueEffect a, b;
    a.setEventList(list.get());
    b.setEventList(list.get());
    scenes::SceneCredits scene;
    scene.setContext(*demo);
    scene.setEffectCapacity(2);
    scene.addEffect(&a);
    scene.addEffect(&b);
    scene.init();
    scene.render(1.0f);
    EXPECT_EQ(a.inits, 1);
    EXPECT_EQ(b.inits, 1);
    EXPECT_TRUE(a.renders.empty());
    EXPECT_TRUE(b.renders.empty());
}

}  // namespace
}  // namespace scenetest
