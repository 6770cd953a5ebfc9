/*
 * Checks SceneTest by the debug text it writes, the GL state it leaves and the pixels it draws.
 * Several tests point the Demo at a folder that does not exist, so the small cube in the centre is
 * drawn without the model; the others use the one model of the fixture folder. Whether a test
 * scene has rendered yet is shared by the scenes of one Demo, which is why the text test makes a
 * new Demo for each case. Scenes are set up in the order setContext, effects if there are any,
 * init, render.
 */
#include "SceneFixture.h"

#include "platform/Gl.h"
#include "platform/Platform.h"
#include "scenes/SceneTest.h"

#include <algorithm>
#include <cstdlib>

namespace scenetest {
namespace {

using scenes::SceneTest;
using testsupport::Rgba;

// The cube appears a few pixels wide at the centre of the screen.
constexpr int kCubeBox = 40;

// Called before a scene is set up, so that its init() finds no model and the object count stays 0.
void useMissingModel(timeline::Demo& run) { run.setAssets(testsupport::fixturePath("scenes/no-such-folder"), nullptr); }

// Colours found in the box around the centre.
std::vector<Rgba> centreColours() {
    // Covers columns 300 to 339 and rows 220 to 259.
    const auto px = testsupport::readPixels(320 - kCubeBox / 2, 240 - kCubeBox / 2, kCubeBox, kCubeBox);
    std::vector<Rgba> out;
    for (std::size_t i = 0; i < px.size(); i += 4) out.push_back({px[i], px[i + 1], px[i + 2], px[i + 3]});
    return out;
}

// All four channels must match exactly, so blended or shaded pixels do not count as the colour.
bool contains(const std::vector<Rgba>& colours, Rgba c) {
    return std::find(colours.begin(), colours.end(), c) != colours.end();
}

// Fills every mipmap level of the bound texture with one colour.
void fillBoundTexture(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Filling level 0 alone would not do: the cube is tiny on screen, so a mipmapped texture may
    // be sampled from its smaller levels. GL reports size 0 for a level that does not exist, which
    // ends the loop for a texture without mipmaps; a full 64 x 64 chain ends after level 6, at 1 x
    // 1.
    for (int level = 0;; ++level) {
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
        if (w == 0 || h == 0) break;
        std::vector<std::uint8_t> texels(static_cast<std::size_t>(w) * h * 4);
        for (std::size_t i = 0; i < texels.size(); i += 4) {
            texels[i] = r;
            texels[i + 1] = g;
            texels[i + 2] = b;
            texels[i + 3] = 255;
        }
        // The rows in the vector are packed without padding.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        if (w == 1 && h == 1) break;
    }
}

// An effect whose frame fills the screen with red.
class RedEffect : public CueEffect {
public:
    void render(float t) override {
        // Keeps the record of calls that the tests read from renders.
        CueEffect::render(t);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

using SceneTestTest = SceneGlTest;

TEST_F(SceneTestTest, WritesTheStartingTextOncePerRun) {
    struct Case {
        float t;
        const char* text;
    };
    const Case cases[] = {
        {12.5f, "starting scene on 12.500000 second\n"},
        {0.2f, "starting scene on 0.200000 second\n"},
        {49.765f, "starting scene on 49.764999 second\n"},  // the float's own value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        timeline::Demo run(640, 480);  // a fresh run: no test scene has rendered
        useMissingModel(run);
        // Cleared before init(), so that text written there would also show up in the comparison.
        debugText.clear();
        SceneTest first, second;
        first.setContext(run);
        second.setContext(run);
        first.init();
        second.init();
        // Neither construction nor init() counts as rendering.
        EXPECT_FALSE(second.anyRendered());
        first.render(c.t);
        EXPECT_EQ(debugText, c.text);
        // The second scene has not rendered itself; it sees the first one's frame through the Demo
        // they share.
        EXPECT_TRUE(second.anyRendered());
        // Later frames and other test scenes stay silent.
        first.render(c.t + 1.0f);
        second.render(c.t + 2.0f);
        EXPECT_EQ(debugText, c.text);
    }
}

TEST_F(SceneTestTest, LeavesDepthTestAndLightingOffFlatShadingAndTheProjectionCurrent) {
    struct Case {
        const char* what;
        bool withModel;
    };
    for (const Case c : {Case{"model", true}, Case{"no model", false}}) {
        SCOPED_TRACE(c.what);
        testsupport::resetGlState();
        if (!c.withModel) useMissingModel(*demo);
        SceneTest scene;
        scene.setContext(*demo);
        scene.init();
        // Confirms which case is really being tested: if the fixture model failed to load, both
        // rounds would otherwise run without a model and still pass.
        EXPECT_EQ(scene.model().getObjectCount(), c.withModel ? 1 : 0);
        // Set to the opposite of what is expected afterwards, so the checks show what render()
        // itself changed.
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glShadeModel(GL_SMOOTH);
        const auto projection = testsupport::getMatrix(GL_PROJECTION_MATRIX);
        const auto modelview = testsupport::getMatrix(GL_MODELVIEW_MATRIX);
        scene.render(3.0f);
        EXPECT_FALSE(testsupport::isEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(testsupport::isEnabled(GL_LIGHTING));
        EXPECT_FALSE(testsupport::isEnabled(GL_TEXTURE_2D));
        EXPECT_EQ(testsupport::getInteger(GL_SHADE_MODEL), GL_FLAT);
        EXPECT_EQ(testsupport::getInteger(GL_DEPTH_FUNC), GL_LEQUAL);
        EXPECT_EQ(testsupport::getInteger(GL_MATRIX_MODE), GL_PROJECTION);
        EXPECT_EQ(testsupport::stackDepth(GL_PROJECTION_STACK_DEPTH), 1);
        EXPECT_EQ(testsupport::stackDepth(GL_MODELVIEW_STACK_DEPTH), 1);
        EXPECT_EQ(testsupport::getMatrix(GL_PROJECTION_MATRIX), projection);
        EXPECT_EQ(testsupport::getMatrix(GL_MODELVIEW_MATRIX), modelview);
        EXPECT_EQ(testsupport::drainGlErrors(), 0u);
        // Puts the fixture folder back, so that a round does not depend on the order of the cases.
        demo->setAssets(testsupport::fixturePath("scenes"), nullptr);
    }
}

TEST_F(SceneTestTest, CubeWearsRenderTextureZeroOrItsPlainColourWithoutOne) {
    useMissingModel(*demo);
    const Rgba white{255, 255, 255, 255};
    const Rgba green{0, 255, 0, 255};
    const Rgba pink{255, 51, 153, 255};
    SceneTest scene;
    scene.setContext(*demo);
    scene.init();

    // No render texture 0: the default texture leaves the cube white.
    scene.render(0.0f);
    auto colours = centreColours();
    EXPECT_TRUE(contains(colours, white));
    EXPECT_FALSE(contains(colours, green));
    EXPECT_TRUE(contains(colours, pink));  // the strip over the corners

    testsupport::resetGlState();
    // The last argument is the number the scene looks for, 0; the first two are the size.
    gfx::TgaTexture* frame = demo->renderTextures().createRenderTexture(64, 64, 0);
    ASSERT_NE(frame, nullptr);
    glBindTexture(GL_TEXTURE_2D, frame->textureName);
    fillBoundTexture(0, 255, 0);
    // Unbound again, so that green on the cube can only come from the scene binding the texture
    // itself.
    glBindTexture(GL_TEXTURE_2D, 0);
    // The same t as before keeps the cube in the same position, which leaves the texture as the
    // one difference between the two frames.
    scene.render(0.0f);
    colours = centreColours();
    EXPECT_TRUE(contains(colours, green));
    EXPECT_FALSE(contains(colours, white));
    EXPECT_TRUE(contains(colours, pink));
}

TEST_F(SceneTestTest, RunsActiveEffectsFirstAndClearsOnlyDepth) {
    useMissingModel(*demo);
    // At t = 2.5 the first list has an event running (0 to 10) and the second has none before 20.
    auto active = makeEventList({{0.0f, 10.0f}});
    auto later = makeEventList({{20.0f, 10.0f}});
    RedEffect red;
    CueEffect idle;
    red.setEventList(active.get());
    idle.setEventList(later.get());
    SceneTest scene;
    scene.setContext(*demo);
    scene.setEffectCapacity(2);
    scene.addEffect(&idle);
    scene.addEffect(&red);
    scene.init();
    EXPECT_EQ(red.inits, 1);
    EXPECT_EQ(idle.inits, 1);

    // Fills the depth buffer with 0, the nearest value, then puts the clear value back to 1 for
    // the scene's own clear. If render() left the depth alone, the pixel read below would still be
    // 0 and the cube would be hidden.
    glClearDepth(0.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
    scene.render(2.5f);
    // Called once, with the scene's own time; the idle effect was initialised but gets no frame.
    EXPECT_EQ(red.renders, std::vector<float>{2.5f});
    EXPECT_TRUE(idle.renders.empty());
    // The effect's red stays around the cube; the cube is drawn over it.
    EXPECT_EQ(testsupport::readPixel(5, 5), (Rgba{255, 0, 0, 255}));
    EXPECT_TRUE(contains(centreColours(), (Rgba{255, 255, 255, 255})));
    float depth = 0.0f;
    // Read far from the cube, so the value comes from the clear and not from drawn geometry.
    glReadPixels(5, 5, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_EQ(depth, 1.0f);

    // Without effects the colour buffer keeps what was there before.
    testsupport::resetGlState();
    // Blue differs from the red of the frame before, so finding it in the corner shows that the
    // scene leaves the colour buffer alone.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SceneTest plain;
    plain.setContext(*demo);
    plain.init();
    plain.render(2.5f);
    EXPECT_EQ(testsupport::readPixel(5, 5), (Rgba{0, 0, 255, 255}));
}

TEST_F(SceneTestTest, ModelIsLitAndSpinsWithTheCube) {
    SceneTest scene;
    scene.setContext(*demo);
    scene.init();
    ASSERT_EQ(scene.model().getObjectCount(), 1);
    // Counts strongly red pixels with little blue. The lit plate at about (219, 129, 90) counts;
    // the white of the cube and the pink strip (255, 51, 153) have too much blue.
    auto litPixels = [] {
        const auto px = readFrame();
        int n = 0;
        for (std::size_t i = 0; i < px.size(); i += 4) n += (px[i] > 150 && px[i + 2] < 120) ? 1 : 0;
        return n;
    };
    scene.render(0.0f);
    // The plate faces the camera at t = 0: key light 0 from +y at 45 degrees
    // on its orange diffuse colour, plus the blue-tinted ambient terms.
    const Rgba plate = testsupport::readPixel(270, 240);
    EXPECT_NEAR(plate.r, 219, 3);
    EXPECT_NEAR(plate.g, 129, 3);
    EXPECT_NEAR(plate.b, 90, 3);
    // Serves as the reference for the slanted view, so this frame must be counted before the next
    // one is drawn.
    const int facing = litPixels();
    EXPECT_GT(facing, 5000);

    // Half a turn about (1, 1, 1) later the plate shows at a slant.
    testsupport::resetGlState();
    // Half a turn in 4.5 seconds is 40 degrees per second; a change of spin speed needs a new time
    // here.
    scene.render(4.5f);
    const int slanted = litPixels();
    EXPECT_GT(slanted, 0);
    // A tilted plate covers less of the screen: with 8000 pixels facing the camera, fewer than
    // 6000 may remain.
    EXPECT_LT(slanted, facing * 3 / 4);
}

}  // namespace
}  // namespace scenetest
