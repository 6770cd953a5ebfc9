// ScenePlano geometry read back in GL feedback mode: what a frame sends is
// compared, vertex by vertex in window coordinates, with the same shapes
// drawn by the test through the scene's camera. Covers the roll (about x or z,
// after the look-at), the fan of lines, the rotating squares, the ring groups
// and the cube grid.
#include "PlanoFixture.h"

#include "gfx/Camera.h"
#include "platform/Gl.h"

#include <cmath>
#include <vector>

namespace planotest {
namespace {

using scenes::ScenePlano;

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
        resetFrameState();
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
    // Without d_paralel.ASE the copies are skipped: at this t the ribbon and
    // the 512 cubes are all the solid shapes of the 3D pass.
    writeAssets({"d_paralel.ASE"});
    auto scene = makeScene();
    scene->init();
    // First frame: path A, zoom 0.55, roll 1 about x. At 162.3 s the float
    // product t x 10 (1623) differs from the double one (1623.00003), so the
    // shrunk sizes tell the two apart; the feedback of the same floats through
    // the same matrices is the same to the bit.
    const float t = 162.3f;
    const std::vector<float> seen = feedback([&] { scene->render(t); }, 1 << 22);
    gfx::Vec3 eye;
    scene->cameraPathA().getPoint(1, eye);
    // The ribbon and the grid, with the shrink's t x 10 as a float product or,
    // for the comparison, as a double one.
    const auto expectedFrame = [&](bool floatProduct) {
        return throughCamera(
            eye, 45.55f, 1.0f, false,
            [t, floatProduct] {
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
                const float q = static_cast<float>(135.151 / static_cast<double>(2.0f * t));
                const double tenT = floatProduct ? static_cast<double>(t * 10.0f) : tw * 10.0;
                for (int i = 0; i < 8; ++i) {
                    for (int j = 0; j < 8; ++j) {
                        for (int k = 0; k < 8; ++k) {
                            const float x = -128.0f + 32.0f * static_cast<float>(i);
                            const float y = -128.0f + 32.0f * static_cast<float>(j);
                            const float z = -128.0f + 32.0f * static_cast<float>(k);
                            const float w = (std::cos(2.0f * t + y) + std::sin(2.0f * t + x)) * 2.0f;
                            float size = std::fmod(x + y + z + w, 10.0f) + 2.0f;
                            size = static_cast<float>(161.59 / tenT * size);  // after 161.59 s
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
    };
    const std::vector<float> wanted = expectedFrame(true);
    ASSERT_GT(wanted.size(), 512u * 6u * 8u) << "the grid is in view";
    ASSERT_GE(seen.size(), wanted.size());  // the letterbox bars follow
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        ASSERT_EQ(seen[i], wanted[i]) << "value " << i;
    }
    EXPECT_NE(expectedFrame(false), wanted) << "t x 10 in double would draw other sizes";
}

}  // namespace
}  // namespace planotest
