// Drawing ASE records in the real headless GL context: where vertices land
// (read back through GL's feedback mode), lit pixels, and the light state a
// scene leaves behind.
#include "gfx/AseScene.h"

#include "AseTextBuilder.h"
#include "platform/Gl.h"
#include "support/GlTest.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using gfx::AseLight;
using gfx::AseObject;
using gfx::AseScene;
using testsupport::GlTest;
using testsupport::readPixel;
using testsupport::Rgba;

namespace {

struct Fed {
    std::vector<GLenum> tokens;                  // one per primitive
    std::vector<std::array<float, 2>> vertices;  // window x, y of every vertex sent out
};

// Runs `draw` in feedback mode and returns the primitives GL produced.
Fed feedback(const std::function<void()>& draw) {
    std::vector<GLfloat> buffer(1 << 16);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint n = glRenderMode(GL_RENDER);
    Fed fed;
    for (GLint i = 0; i < n;) {
        const GLenum token = static_cast<GLenum>(buffer[static_cast<std::size_t>(i++)]);
        int count = 0;
        if (token == GL_POLYGON_TOKEN) {
            count = static_cast<int>(buffer[static_cast<std::size_t>(i++)]);
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            count = 2;
        } else if (token == GL_POINT_TOKEN) {
            count = 1;
        } else {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
        fed.tokens.push_back(token);
        for (int v = 0; v < count; ++v, i += 3) {
            fed.vertices.push_back({buffer[static_cast<std::size_t>(i)], buffer[static_cast<std::size_t>(i + 1)]});
        }
    }
    return fed;
}

// Object space of the tests: x and y in pixels from the centre of the
// 640 x 480 viewport, so window coordinates are object coordinates + (320, 240).
void centredPixelProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-320, 320, -240, 240, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

AseObject triangleObject(std::array<float, 9> corners) {
    AseObject o;
    for (int v = 0; v < 3; ++v) o.vertices.push_back({corners[v * 3], corners[v * 3 + 1], corners[v * 3 + 2], 0});
    o.faceA = {0};
    o.faceB = {1};
    o.faceC = {2};
    o.normalX = {0};
    o.normalY = {0};
    o.normalZ = {1};
    return o;
}

std::array<float, 4> lightDiffuse(GLenum light) {
    std::array<float, 4> d{};
    glGetLightfv(light, GL_DIFFUSE, d.data());
    return d;
}

void expectNear(Rgba got, Rgba want, int tolerance, const std::string& what) {
    EXPECT_NEAR(got.r, want.r, tolerance) << what;
    EXPECT_NEAR(got.g, want.g, tolerance) << what;
    EXPECT_NEAR(got.b, want.b, tolerance) << what;
}

class AseDraw : public GlTest {};

}  // namespace

TEST_F(AseDraw, NodeTransformIsScaleRotateTranslateInCallOrder) {
    struct Case {
        const char* name;
        std::array<float, 3> position, axis;
        float angle;
        std::array<float, 3> scale;
        std::array<float, 2> origin;  // where the vertex (0, 0, 0) lands, from the centre
        std::array<float, 2> east;    // where the vertex (5, 0, 0) lands
    };
    const Case cases[] = {
        // Translated first, then scaled: (0, 0, 0) -> (10, 0, 0) -> (20, 0, 0).
        {"translate then scale", {10, 0, 0}, {0, 0, 1}, 0, {2, 2, 2}, {20, 0}, {30, 0}},
        // Translated, then turned a quarter about z, then stretched along x.
        {"translate, rotate, scale", {10, 0, 0}, {0, 0, 1}, 90, {2, 1, 1}, {0, 10}, {0, 15}},
        // The angle is taken as degrees, as written.
        {"angle in degrees", {0, 0, 0}, {0, 0, 1}, 180, {1, 1, 1}, {0, 0}, {-5, 0}},
    };
    centredPixelProjection();
    for (const Case& c : cases) {
        AseObject o = triangleObject({0, 0, 0, 5, 0, 0, 0, 5, 0});
        std::copy(c.position.begin(), c.position.end(), o.position);
        std::copy(c.axis.begin(), c.axis.end(), o.rotationAxis);
        o.rotationAngle = c.angle;
        std::copy(c.scale.begin(), c.scale.end(), o.scale);
        const Fed fed = feedback([&o] { o.draw(); });
        ASSERT_EQ(fed.tokens, std::vector<GLenum>{GL_POLYGON_TOKEN}) << c.name;
        ASSERT_EQ(fed.vertices.size(), 3u) << c.name;
        EXPECT_NEAR(fed.vertices[0][0], 320 + c.origin[0], 1e-3) << c.name;
        EXPECT_NEAR(fed.vertices[0][1], 240 + c.origin[1], 1e-3) << c.name;
        EXPECT_NEAR(fed.vertices[1][0], 320 + c.east[0], 1e-3) << c.name;
        EXPECT_NEAR(fed.vertices[1][1], 240 + c.east[1], 1e-3) << c.name;
    }
    EXPECT_EQ(testsupport::stackDepth(GL_MODELVIEW_STACK_DEPTH), 1);
    EXPECT_EQ(testsupport::getInteger(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(testsupport::drainGlErrors(), 0u);
}

TEST_F(AseDraw, LineModeIsOneStripThroughAllCorners) {
    AseScene scene;
    asetest::GeomSpec g;
    g.vertices = {{0, 0, 0}, {50, 0, 0}, {50, 0, 50}, {0, 0, 50}};  // the file's y and z change places
    g.faces = {{0, 1, 2}, {2, 3, 0}};
    scene.loadSceneFromText(asetest::header() + asetest::geomObject(g));
    AseObject& o = *scene.getObject(0);
    centredPixelProjection();

    const Fed triangles = feedback([&o] { o.draw(); });
    EXPECT_EQ(triangles.tokens, (std::vector<GLenum>{GL_POLYGON_TOKEN, GL_POLYGON_TOKEN}));

    o.setLineMode(true);
    EXPECT_TRUE(o.getLineMode());
    const Fed strip = feedback([&o] { o.draw(); });
    // Six corners joined by five segments, end to end: the two triangles are
    // joined (C0 to A1) and neither of them is closed.
    ASSERT_EQ(strip.tokens.size(), 5u);
    for (std::size_t s = 1; s < strip.tokens.size(); ++s) EXPECT_EQ(strip.tokens[s], GLenum{GL_LINE_TOKEN});
    const std::vector<std::array<float, 2>> corners = {{320, 240}, {370, 240}, {370, 290},
                                                       {370, 290}, {320, 290}, {320, 240}};
    for (std::size_t s = 0; s < 5; ++s) {
        EXPECT_NEAR(strip.vertices[s * 2][0], corners[s][0], 1e-3) << "segment " << s;
        EXPECT_NEAR(strip.vertices[s * 2][1], corners[s][1], 1e-3) << "segment " << s;
        EXPECT_NEAR(strip.vertices[s * 2 + 1][0], corners[s + 1][0], 1e-3) << "segment " << s;
        EXPECT_NEAR(strip.vertices[s * 2 + 1][1], corners[s + 1][1], 1e-3) << "segment " << s;
    }
    EXPECT_EQ(testsupport::drainGlErrors(), 0u);
}

TEST_F(AseDraw, NormalXIsNegatedAndColourSetsCurrentColourAndDiffuse) {
    AseObject o = triangleObject({0, 0, 0, 5, 0, 0, 0, 5, 0});
    o.normalX = {0.5f};
    o.normalY = {0.5f};
    o.normalZ = {0.7f};
    o.setColor(0.25f, 0.5f, 0.75f, 0.5f);
    float c[4] = {};
    o.getColor(c);
    EXPECT_EQ(std::vector<float>(c, c + 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 0.5f}));
    o.draw();

    std::array<float, 3> normal{};
    glGetFloatv(GL_CURRENT_NORMAL, normal.data());
    EXPECT_FLOAT_EQ(normal[0], -0.5f);
    EXPECT_FLOAT_EQ(normal[1], 0.5f);
    EXPECT_FLOAT_EQ(normal[2], 0.7f);
    std::array<float, 4> colour{}, diffuse{};
    glGetFloatv(GL_CURRENT_COLOR, colour.data());
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse.data());
    EXPECT_EQ(colour, (std::array<float, 4>{0.25f, 0.5f, 0.75f, 0.5f}));
    EXPECT_EQ(diffuse, (std::array<float, 4>{0.25f, 0.5f, 0.75f, 0.5f}));
    EXPECT_EQ(testsupport::drainGlErrors(), 0u);
}

TEST_F(AseDraw, FacesOutsideTheVertexListAndEmptyRecordsDrawNothing) {
    centredPixelProjection();
    AseObject o = triangleObject({0, 0, 0, 5, 0, 0, 0, 5, 0});
    o.faceA = {0, 0, -1, 0};
    o.faceB = {1, 3, 1, 1};
    o.faceC = {2, 1, 2, 2};
    o.normalX.assign(4, 0);
    o.normalY.assign(4, 0);
    o.normalZ.assign(4, 1);
    EXPECT_EQ(feedback([&o] { o.draw(); }).tokens.size(), 2u);

    const AseObject unread;
    EXPECT_TRUE(feedback([&unread] { unread.draw(); }).tokens.empty());

    AseScene empty;
    empty.draw();
    EXPECT_EQ(testsupport::stackDepth(GL_MODELVIEW_STACK_DEPTH), 1);
    EXPECT_EQ(testsupport::drainGlErrors(), 0u);
}

TEST_F(AseDraw, LightDiffuseIsColourTimesIntensity) {
    AseLight light;
    light.color[0] = 1;
    light.color[1] = 0.5f;
    light.color[2] = 0;
    light.color[3] = 1;
    light.intensity = 2;
    light.apply(GL_LIGHT3);
    EXPECT_EQ(lightDiffuse(GL_LIGHT3), (std::array<float, 4>{2, 1, 0, 2}));
    EXPECT_EQ(testsupport::drainGlErrors(), 0u);
}

TEST_F(AseDraw, SceneWithNineLightsLeavesLightZeroOnly) {
    std::string text = asetest::header();
    for (int i = 0; i < 9; ++i) {
        asetest::LightSpec l;
        l.color = {0.1f * static_cast<float>(i + 1), 0.5f, 0.25f};
        l.intensity = 1;
        text += asetest::lightObject(l);
    }
    AseScene scene;
    scene.loadSceneFromText(text);
    ASSERT_EQ(scene.getLightCount(), 9);
    scene.draw();

    EXPECT_TRUE(testsupport::isEnabled(GL_LIGHT0));
    for (int i = 1; i <= 7; ++i) EXPECT_FALSE(testsupport::isEnabled(GL_LIGHT0 + i)) << "light " << i;
    EXPECT_FALSE(testsupport::isEnabled(GL_LIGHTING));
    // Scene lights 0 to 5 own GL lights 1 to 6; 6, 7 and 8 took GL light 7
    // in turn, the last staying.
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(lightDiffuse(GL_LIGHT1 + i)[0], 0.1f * static_cast<float>(i + 1)) << "GL light " << i + 1;
    }
    EXPECT_FLOAT_EQ(lightDiffuse(GL_LIGHT7)[0], 0.9f);
    EXPECT_FLOAT_EQ(lightDiffuse(GL_LIGHT7)[1], 0.5f);

    // The fixed set-up, left behind.
    EXPECT_EQ(testsupport::getInteger(GL_SHADE_MODEL), GL_FLAT);
    std::array<float, 4> v{};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, v.data());
    EXPECT_EQ(v, (std::array<float, 4>{0, 0, 0, 1}));
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, v.data());
    EXPECT_EQ(v, (std::array<float, 4>{0.75f, 0.765f, 0.765f, 1}));
    glGetLightfv(GL_LIGHT0, GL_POSITION, v.data());
    EXPECT_EQ(v, (std::array<float, 4>{0, 10, 0, 0}));
    EXPECT_EQ(lightDiffuse(GL_LIGHT0), (std::array<float, 4>{1, 1, 1, 1}));
    glGetLightfv(GL_LIGHT0, GL_AMBIENT, v.data());
    EXPECT_EQ(v, (std::array<float, 4>{0, 0, 1, 1}));
    EXPECT_EQ(testsupport::drainGlErrors(), 0u);
    glDisable(GL_LIGHT0);
}

TEST_F(AseDraw, SceneLightsLightTheObjectsWhileDrawing) {
    // A white triangle over the centre, facing the viewer (+z), drawn through
    // a whole scene. Light 0 shines along +y, so it adds only its ambient
    // (blue); a scene light (GL light 1, at its default direction +z) adds
    // its diffuse colour.
    const auto drawScene = [](const std::string& lights, float normalY, float normalZ, float grey) {
        asetest::GeomSpec g;
        g.vertices = {{-100, 0, -100}, {100, 0, -100}, {0, 0, 100}};  // y and z change places
        g.faces = {{0, 1, 2}};
        g.normals = {{0, normalY, normalZ}};
        g.color = {grey, grey, grey};
        AseScene scene;
        scene.loadSceneFromText(asetest::header() + asetest::geomObject(g) + lights);
        centredPixelProjection();
        glClear(GL_COLOR_BUFFER_BIT);
        scene.draw();
        glDisable(GL_LIGHT0);
        return readPixel(320, 240);
    };
    asetest::LightSpec red;
    red.color = {1, 0, 0};
    // Model ambient 0.75 and light 0 ambient (0, 0, 1), both times the default
    // material ambient 0.2; full diffuse where the normal meets the light.
    expectNear(drawScene("", 0, 1, 1), {38, 39, 90, 0}, 2, "no scene light, facing +z");
    expectNear(drawScene(asetest::lightObject(red), 0, 1, 0.5f), {166, 39, 90, 0}, 2, "red scene light");
    expectNear(drawScene("", 1, 0, 0.5f), {166, 167, 217, 0}, 2, "facing light 0");
    EXPECT_EQ(testsupport::drainGlErrors(), 0u);
}
