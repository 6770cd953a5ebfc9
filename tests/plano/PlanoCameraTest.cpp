// ScenePlano camera and geometry: path choice, the shared stepping index, the
// default eye of an empty path, roll and zoom with their cues; the fan of
// lines, the rotating squares, the ring groups and the cube grid read back
// in feedback mode through the scene's camera; and the ribbon width rules.
#include "PlanoFixture.h"

#include "gfx/Camera.h"
#include "platform/Gl.h"

#include <cmath>
#include <vector>

namespace planotest {
namespace {

using scenes::ScenePlano;

gfx::Vec3 pointOf(const gfx::Path& path, int index) {
    gfx::Vec3 p(-1e9f, -1e9f, -1e9f);
    path.getPoint(index, p);
    return p;
}

void expectEye(const gfx::Vec3& expected, const char* what) {
    const gfx::Vec3 eye = ScenePlano::frameState().eye;
    EXPECT_EQ(eye.x, expected.x) << what;
    EXPECT_EQ(eye.y, expected.y) << what;
    EXPECT_EQ(eye.z, expected.z) << what;
}

TEST_F(PlanoTest, CameraRidesPathBFrom49UntilJustBefore135151) {
    auto scene = makeReadyScene();
    struct Case {
        float t;
        bool pathB;
    };
    const Case cases[] = {{48.99f, false}, {49.0f, true}, {100.0f, true}, {135.15f, true}, {135.2f, false}};
    for (const Case& c : cases) {
        ScenePlano::resetFrameState();
        frame(*scene, c.t);  // one step: index 1
        ASSERT_EQ(state().cameraIndex, 1u);
        const gfx::Path& path = c.pathB ? scene->cameraPathB() : scene->cameraPathA();
        expectEye(pointOf(path, 1), c.pathB ? "path B" : "path A");
    }
}

TEST_F(PlanoTest, CameraIndexRunsToThePointCountInclusiveThenWraps) {
    auto scene = makeReadyScene();
    const gfx::Path& a = scene->cameraPathA();  // five points
    // 0.03 s apart: every frame takes a step.
    const unsigned expectedIndex[] = {1, 2, 3, 4, 5, 0, 1, 2};
    for (int k = 0; k < 8; ++k) {
        frame(*scene, 1.0f + 0.03f * static_cast<float>(k));
        EXPECT_EQ(state().cameraIndex, expectedIndex[k]) << "frame " << k;
        // Index 5 gives the fifth point again.
        expectEye(pointOf(a, std::min<int>(static_cast<int>(expectedIndex[k]), 4)), "path A");
    }
    // A frame less than 0.02 s after the last step keeps the index.
    const unsigned index = state().cameraIndex;
    frame(*scene, 1.0f + 0.03f * 7.0f + 0.01f);
    EXPECT_EQ(state().cameraIndex, index);
}

TEST_F(PlanoTest, CameraIndexIsSharedAcrossThePathChange) {
    auto scene = makeReadyScene();
    const gfx::Path& b = scene->cameraPathB();  // three points
    frame(*scene, 48.91f);
    frame(*scene, 48.94f);
    ASSERT_EQ(state().cameraIndex, 2u);
    frame(*scene, 49.0f);  // on path B now: 3, its point count, gives its last point
    EXPECT_EQ(state().cameraIndex, 3u);
    expectEye(pointOf(b, 2), "last point of B");
    frame(*scene, 49.03f);
    EXPECT_EQ(state().cameraIndex, 0u);
    expectEye(pointOf(b, 0), "first point of B");
}

TEST_F(PlanoTest, EmptyCameraPathKeepsTheDefaultEyeThatSeesTheCorridor) {
    writeAssets({"9cranes_campath01_v2.ASE", "9cranes_pathcirculo.ASE"});
    auto scene = makeScene();
    scene->init();
    ASSERT_EQ(scene->cameraPathA().getPointCount(), 0);

    frame(*scene, 30.0f);  // ring groups along the corridor
    expectEye(gfx::Vec3(ScenePlano::kEmptyPathEyeX, ScenePlano::kEmptyPathEyeY, ScenePlano::kEmptyPathEyeZ),
              "default");
    EXPECT_EQ(state().cameraIndex, 0u);  // 1 is past the point count 0
    const std::vector<std::uint8_t> pixels = testsupport::readPixels(0, 41, 640, 398);
    int ringPixels = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        if (pixels[i + 1] > 20) ++ringPixels;  // the rings' green; nothing else is green here
    }
    EXPECT_GT(ringPixels, 500) << "the rings along the corridor are in view";
}

TEST_F(PlanoTest, RollKickOfCueAThenHalvingSpeedAndPictureSelectorCycle) {
    auto scene = makeReadyScene();
    cueLists[0].addEvent(10.0f, 0.1f, 1.0f);
    struct Step {
        float t;
        float angle;
        float speed;
        int selector;
    };
    // Frames 0.04 s apart: each takes a roll step (+1 and a halved speed).
    const Step steps[] = {
        {10.0f, 8.0f, 7.0f, 3},     // cue: speed 7
        {10.04f, 16.0f, 7.0f, 2},   // halved to 3.5, kicked to 7 again
        {10.08f, 24.0f, 7.0f, 4},
        {10.12f, 28.5f, 3.5f, 4},   // cue over: 24 + 1 + 3.5
        {10.16f, 31.25f, 1.75f, 4},  // 28.5 + 1 + 1.75
    };
    for (const Step& s : steps) {
        frame(*scene, s.t);
        EXPECT_FLOAT_EQ(state().rollAngle, s.angle) << "t = " << s.t;
        EXPECT_FLOAT_EQ(state().rollSpeed, s.speed) << "t = " << s.t;
        EXPECT_EQ(state().pictureSelector, s.selector) << "t = " << s.t;
    }
}

TEST_F(PlanoTest, ZoomGrowsAfter106971AndCueCStartsItFromZero) {
    auto scene = makeReadyScene();
    cueLists[2].addEvent(110.0f, 0.1f, 1.0f);
    struct Step {
        float t;
        float zoom;
    };
    const Step steps[] = {
        {106.9f, 0.0f},    // too early, though a step would be due
        {107.0f, 0.55f},
        {107.04f, 1.1f},
        {107.05f, 1.1f},   // no step 0.01 s later
        {107.08f, 1.65f},
        {110.0f, 0.55f},   // cue C: from 0, and a step on the same frame
        {110.02f, 0.0f},   // cue C, no step due
        {110.2f, 0.55f},   // cue over
    };
    for (const Step& s : steps) {
        frame(*scene, s.t);
        EXPECT_NEAR(state().zoom, s.zoom, 1e-5f) << "t = " << s.t;
    }
}

// The window coordinates GL reports in feedback mode for everything `draw`
// sends, up to `floats` values.
template <typename Draw>
std::vector<float> feedback(Draw draw, int floats) {
    std::vector<float> buffer(static_cast<std::size_t>(floats), 0.0f);
    glFeedbackBuffer(floats, GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const int used = glRenderMode(GL_RENDER);
    buffer.resize(static_cast<std::size_t>(used < 0 ? floats : used));
    return buffer;
}

// What `draw` gives in feedback mode seen through the scene's camera at `eye`
// with the field of view `fov`, the roll multiplied after the look-at.
template <typename Draw>
std::vector<float> throughCamera(const gfx::Vec3& eye, float fov, float roll, bool aboutZ, Draw draw, int floats) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    gfx::Camera camera;
    camera.setNearFar(1.0f, 10000.0f);
    camera.setPosition(eye);
    camera.setTarget(0.1f, 0.1f, 0.1f);
    camera.setFov(fov);
    camera.apply();
    glMatrixMode(GL_PROJECTION);
    glRotatef(roll, aboutZ ? 0.0f : 1.0f, 0.0f, aboutZ ? 1.0f : 0.0f);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    std::vector<float> out = feedback(draw, floats);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    return out;
}

// The two ribbon quads of half width h.
std::vector<float> expectedRibbon(const gfx::Vec3& eye, float fov, float roll, bool aboutZ, float h) {
    return throughCamera(
        eye, fov, roll, aboutZ,
        [h] {
            glBegin(GL_QUADS);
            glVertex3f(-1000, -h, 0); glVertex3f(-1000, h, 0); glVertex3f(1000, h, 0); glVertex3f(1000, -h, 0);
            glVertex3f(-1000, 0, -h); glVertex3f(-1000, 0, h); glVertex3f(1000, 0, h); glVertex3f(1000, 0, -h);
            glEnd();
        },
        4096);
}

// The line segments (two window-space vertices each) of a GL_3D feedback buffer.
std::vector<float> lineSegments(const std::vector<float>& buffer) {
    std::vector<float> lines;
    std::size_t i = 0;
    while (i < buffer.size()) {
        const auto token = static_cast<GLenum>(buffer[i++]);
        switch (token) {
        case GL_LINE_TOKEN:
        case GL_LINE_RESET_TOKEN:
            if (i + 6 > buffer.size()) return lines;
            lines.insert(lines.end(), buffer.begin() + static_cast<std::ptrdiff_t>(i),
                         buffer.begin() + static_cast<std::ptrdiff_t>(i + 6));
            i += 6;
            break;
        case GL_POLYGON_TOKEN: i += 1 + 3 * static_cast<std::size_t>(buffer[i]); break;
        case GL_POINT_TOKEN:
        case GL_BITMAP_TOKEN:
        case GL_DRAW_PIXEL_TOKEN:
        case GL_COPY_PIXEL_TOKEN: i += 3; break;
        case GL_PASS_THROUGH_TOKEN: i += 1; break;
        default: ADD_FAILURE() << "unexpected feedback token " << token; return lines;
        }
    }
    return lines;
}

TEST_F(PlanoTest, RollTurnsTheWorldAboutXOrZAfterTheLookAt) {
    auto scene = makeReadyScene();
    cueLists[0].addEvent(140.0f, 40.0f, 1.0f);  // cue A: a roll of 8 degrees on a first frame
    struct Case {
        float t;
        bool aboutZ;
    };
    for (const Case c : {Case{150.0f, false}, Case{170.0f, true}}) {
        ScenePlano::resetFrameState();
        const std::vector<float> seen = feedback([&] { scene->render(c.t); }, 1 << 16);
        // One step of each kind on this first frame: index 1, zoom 0.55, roll 1 + 7.
        ASSERT_EQ(state().rollAngle, 8.0f);
        ASSERT_FLOAT_EQ(state().zoom, 0.55f);
        gfx::Vec3 eye;
        scene->cameraPathA().getPoint(1, eye);
        const std::vector<float> wanted = expectedRibbon(eye, 45.55f, 8.0f, c.aboutZ, 50.0f);
        ASSERT_GT(wanted.size(), 8u) << "the ribbon is in view";
        ASSERT_GE(seen.size(), wanted.size());
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            EXPECT_NEAR(seen[i], wanted[i], 1e-3f) << "t = " << c.t << ", value " << i;
        }
        // The other axis gives another picture.
        const std::vector<float> other = expectedRibbon(eye, 45.55f, 8.0f, !c.aboutZ, 50.0f);
        bool differs = other.size() != wanted.size();
        for (std::size_t i = 0; !differs && i < wanted.size(); ++i) differs = std::fabs(other[i] - wanted[i]) > 0.5f;
        EXPECT_TRUE(differs);
    }
}

TEST_F(PlanoTest, FanOfFortyLinesRunsFromMinus400ToPlus800AroundTheAxis) {
    auto scene = makeReadyScene();
    const float t = 110.0f;  // lines and cubes; path B, zoom 0.55 and a roll of 1 about x on a first frame
    const std::vector<float> seen = lineSegments(feedback([&] { scene->render(t); }, 1 << 20));
    gfx::Vec3 eye;
    scene->cameraPathB().getPoint(1, eye);
    const std::vector<float> wanted = lineSegments(throughCamera(
        eye, 45.55f, 1.0f, false,
        [t] {
            glBegin(GL_LINES);
            for (int i = 0; i < 40; ++i) {
                const float a = static_cast<float>(i) + t;
                glVertex3f(-400.0f, std::sin(a) * 30.0f, std::cos(a) * 30.0f);
                glVertex3f(800.0f, std::sin(a) * 30.0f, std::cos(a) * 30.0f);
            }
            glEnd();
        },
        4096));
    ASSERT_FALSE(wanted.empty()) << "the fan is in view";
    ASSERT_EQ(seen.size(), wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) EXPECT_NEAR(seen[i], wanted[i], 1e-2f) << "value " << i;
    float width = 0.0f;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 0.25f);
}

TEST_F(PlanoTest, SquaresRotationsAddUpFromOneSquareToTheNext) {
    auto scene = makeReadyScene();
    // At t = 100 the squares are the only solid shapes besides the ribbon,
    // which has width 0; path B, no zoom, a roll of 1 about x on a first frame.
    const float t = 100.0f;
    const std::vector<float> seen = feedback([&] { scene->render(t); }, 1 << 20);
    gfx::Vec3 eye;
    scene->cameraPathB().getPoint(1, eye);
    const std::vector<float> wanted = throughCamera(
        eye, 45.0f, 1.0f, false,
        [t] {
            glBegin(GL_QUADS);  // the ribbon, degenerate
            glVertex3f(-1000, 0, 0); glVertex3f(-1000, 0, 0); glVertex3f(1000, 0, 0); glVertex3f(1000, 0, 0);
            glVertex3f(-1000, 0, 0); glVertex3f(-1000, 0, 0); glVertex3f(1000, 0, 0); glVertex3f(1000, 0, 0);
            glEnd();
            for (int i = 0; i < 100; ++i) {
                const float x = std::fmod(10.0f * static_cast<float>(i) + 20.0f * t, 800.0f) - 400.0f;
                const float a = static_cast<float>(i) + t;
                const float yc = std::sin(a) * 20.0f;
                const float zc = std::cos(a) * 20.0f;
                const float h = std::fabs((yc + zc) * 0.25f) + 5.0f;
                glRotatef(a, 1.0f, 0.0f, 0.0f);  // on top of the ones before
                glBegin(GL_QUADS);
                glVertex3f(x, yc - h, zc - h); glVertex3f(x, yc - h, zc + h);
                glVertex3f(x, yc + h, zc + h); glVertex3f(x, yc + h, zc - h);
                glEnd();
            }
        },
        1 << 16);
    ASSERT_GT(wanted.size(), 100u * 8u) << "the squares are in view";
    ASSERT_GE(seen.size(), wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) EXPECT_NEAR(seen[i], wanted[i], 1e-2f) << "value " << i;
}

TEST_F(PlanoTest, RingGroupsSweepGrowsWithTheStartAngle) {
    // Without d_paralel.ASE the copies are skipped: at t = 30 the ribbon and
    // the ring groups are all the solid shapes of the 3D pass.
    writeAssets({"d_paralel.ASE"});
    auto scene = makeScene();
    scene->init();
    const float t = 30.0f;  // first frame: ribbon 5.0625 wide, path A, no zoom, roll 1 about x
    const std::vector<float> seen = feedback([&] { scene->render(t); }, 1 << 22);
    gfx::Vec3 eye;
    scene->cameraPathA().getPoint(1, eye);
    GLUquadric* quadric = gluNewQuadric();
    gluQuadricNormals(quadric, GLU_FLAT);
    gluQuadricDrawStyle(quadric, GLU_FILL);
    const std::vector<float> wanted = throughCamera(
        eye, 45.0f, 1.0f, false,
        [t, quadric] {
            const float h = 5.0625f * 0.5f;
            glBegin(GL_QUADS);
            glVertex3f(-1000, -h, 0); glVertex3f(-1000, h, 0); glVertex3f(1000, h, 0); glVertex3f(1000, -h, 0);
            glVertex3f(-1000, 0, -h); glVertex3f(-1000, 0, h); glVertex3f(1000, 0, h); glVertex3f(1000, 0, -h);
            glEnd();
            for (int g = 0; g < 10; ++g) {
                glPushMatrix();
                glTranslatef(static_cast<float>(g) * 80.0f - 400.0f, 0.0f, 0.0f);
                glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
                for (int k = 0; k < 10; ++k) {
                    const float r = static_cast<float>(k) * 4.0f + 1.0f;
                    const float start = std::fmod(15.0f * static_cast<float>(k) + 100.0f * t + 20.0f * static_cast<float>(g), 345.0f);
                    gluPartialDisk(quadric, r, r + 4.0f * 0.85f, 32, 1, start, start + 15.0f);
                }
                glPopMatrix();
            }
        },
        1 << 22);
    gluDeleteQuadric(quadric);
    ASSERT_GT(wanted.size(), 1000u) << "the rings are in view";
    ASSERT_GE(seen.size(), wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        ASSERT_NEAR(seen[i], wanted[i], 1e-2f) << "value " << i;
    }
}

TEST_F(PlanoTest, CubeGridSizesShrinkAndStretchLate) {
    // Without d_paralel.ASE the copies are skipped: at t = 162 the ribbon and
    // the 512 cubes are all the solid shapes of the 3D pass.
    writeAssets({"d_paralel.ASE"});
    auto scene = makeScene();
    scene->init();
    const float t = 162.0f;  // first frame: path A, zoom 0.55, roll 1 about x
    const std::vector<float> seen = feedback([&] { scene->render(t); }, 1 << 22);
    gfx::Vec3 eye;
    scene->cameraPathA().getPoint(1, eye);
    const std::vector<float> wanted = throughCamera(
        eye, 45.55f, 1.0f, false,
        [t] {
            glBegin(GL_QUADS);
            glVertex3f(-1000, -50, 0); glVertex3f(-1000, 50, 0); glVertex3f(1000, 50, 0); glVertex3f(1000, -50, 0);
            glVertex3f(-1000, 0, -50); glVertex3f(-1000, 0, 50); glVertex3f(1000, 0, 50); glVertex3f(1000, 0, -50);
            glEnd();
            // Per cube corner: signs of x, y, z, face by face.
            static const float kCorners[24][3] = {
                {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1},        // front
                {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1},    // back
                {-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1},        // top
                {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1},    // bottom
                {1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1},        // right
                {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1},    // left
            };
            const double tw = t;
            const float q = static_cast<float>(135.151 / (2.0 * tw));
            for (int i = 0; i < 8; ++i) {
                for (int j = 0; j < 8; ++j) {
                    for (int k = 0; k < 8; ++k) {
                        const float x = -128.0f + 32.0f * static_cast<float>(i);
                        const float y = -128.0f + 32.0f * static_cast<float>(j);
                        const float z = -128.0f + 32.0f * static_cast<float>(k);
                        const float w = (std::cos(2.0f * t + y) + std::sin(2.0f * t + x)) * 2.0f;
                        float size = std::fmod(x + y + z + w, 10.0f) + 2.0f;
                        size = static_cast<float>(161.59 / (tw * 10.0) * size);  // after 161.59 s
                        glPushMatrix();
                        glTranslatef(x, y, z);
                        glScalef(static_cast<float>(tw - 135.151), q, q);  // after 135.151 s
                        glBegin(GL_QUADS);
                        for (const auto& c : kCorners) glVertex3f(c[0] * size, c[1] * size, c[2] * size);
                        glEnd();
                        glPopMatrix();
                    }
                }
            }
        },
        1 << 22);
    ASSERT_GT(wanted.size(), 512u * 6u * 8u) << "the grid is in view";
    ASSERT_GE(seen.size(), wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        ASSERT_NEAR(seen[i], wanted[i], 1e-2f) << "value " << i;
    }
}

// ---- Ribbon width ----------------------------------------------------------

TEST_F(PlanoTest, RibbonGrowsFrom5OnlyWhenEveryFrameIsAStepAfter4794) {
    auto scene = makeReadyScene();
    std::vector<float> widths;
    for (int k = 0; k < 400; ++k) {
        frame(*scene, 5.0f + 0.03f * static_cast<float>(k));
        widths.push_back(state().ribbonWidth);
    }
    EXPECT_FLOAT_EQ(widths[0], 5.0625f);
    EXPECT_NEAR(widths[1], 5.1266f, 1e-4f);
    std::size_t reached = 0;
    while (reached < widths.size() && widths[reached] < 100.0f) ++reached;
    ASSERT_LT(reached, widths.size()) << "reaches 100";
    EXPECT_GT(reached, 50u) << "grows over many frames";
    for (std::size_t k = 1; k <= reached; ++k) {
        const float w = widths[k - 1];
        EXPECT_FLOAT_EQ(widths[k], w * (w * 0.0025f + 1.0f)) << k;
    }
    // Having reached 100 or more it stays where it is (not clamped to 100).
    EXPECT_GT(widths[reached], 100.0f);
    for (std::size_t k = reached; k < widths.size(); ++k) EXPECT_EQ(widths[k], widths[reached]) << k;
}

TEST_F(PlanoTest, RibbonWidthRulesByTime) {
    auto scene = makeReadyScene();
    struct Case {
        const char* what;
        std::vector<float> frames;
        float width;
    };
    const Case cases[] = {
        {"first frame before 4.794", {3.0f}, 100.0f},
        {"second frame 0.01 s later is no step", {10.0f, 10.01f}, 100.0f},
        {"inside (49.765, 106)", {50.0f}, 0.0f},
        {"just inside 49.765", {49.77f}, 0.0f},
        {"late in the window", {105.9f}, 0.0f},
        {"106 and after", {106.0f}, 100.0f},
        {"before the end", {192.2f}, 100.0f},
        {"after the end", {200.0f}, static_cast<float>(192.235 / 1000.0)},
    };
    for (const Case& c : cases) {
        ScenePlano::resetFrameState();
        for (float t : c.frames) frame(*scene, t);
        EXPECT_NEAR(state().ribbonWidth, c.width, 1e-5f) << c.what;
    }
}

}  // namespace
}  // namespace planotest
