// Real exports from other tools (read from the shared samples at test time):
// counts and a few values checked against the files, and drawing without GL
// errors.
#include "gfx/AseScene.h"
#include "gfx/Path.h"

#include "platform/Gl.h"
#include "support/GlTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using gfx::AseObject;
using gfx::AseScene;
using gfx::Path;
using gfx::Vec3;
using testsupport::sharedPath;

namespace {

// Loads real exports by name and compares the records with values known from the files. A table
// drives the check of counts and of the first object's values, and separate tests cover later
// objects, lights, files without matching blocks, and spline paths. Scenes are also drawn, both
// filled and in line mode, to show that real data raises no GL errors and lights pixels. The path
// tests read some of the same files through Path, which looks for shapes and ignores the meshes.
std::string sample(const char* name) { return sharedPath(std::string("samples/ase/") + name); }

struct SceneSample {
    const char* file;
    int objects, lights;
    // The first pair belongs to object 0, the second is summed over all objects. For assimp_anim2
    // that is 8 of 16 vertices, which leaves 8 for the second object.
    unsigned firstVertices, firstFaces;
    unsigned totalVertices, totalFaces;
    float firstVertex[3];  // as stored: the file's x, z, y
    // Corners in the order faceA, faceB, faceC of face 0; the normal below belongs to the same
    // face.
    int firstFace[3];
    float firstNormal[3];
    float firstPosition[3];
    float firstColor[3];
};

const SceneSample kScenes[] = {
    // Two anim with texture faces before their normals, three lights.
    {"assimp_anim2.ASE", 2, 3, 8, 12, 16, 24, {-23.0769f, 0.0f, -15.0997f}, {0, 2, 3}, {0, 0, -1},
     {-1.4245f, 6.5527f, 0.0f}, {0.7765f, 0.8824f, 0.3412f}},
    // CR LF line ends; no wire-frame colour, so the object stays white.
    {"cafu_TonneTest_LoD5.ase", 1, 0, 8, 12, 8, 12, {38.3470f, 43.4243f, -10.5292f}, {4, 5, 2},
     {0.5484f, -0.8355f, 0.0333f}, {35.6460f, -22.3013f, -0.5049f}, {1, 1, 1}},
    // Empty smoothing fields on every face line; four omni lights.
    {"gametutorials_statue.ASE", 1, 4, 1450, 2849, 1450, 2849, {2.0255f, -0.2751f, 0.9147f}, {0, 1, 2},
     {0.9095f, 0.0929f, 0.4052f}, {0, 0, 0}, {1, 1, 1}},
    // Vertex colours between the face list and the normals; duplicate names.
    {"therush_tanker.ASE", 8, 0, 515, 958, 571, 1042, {-6.9163f, 11.6719f, 125.6758f}, {28, 26, 24},
     {-0.7836f, 0.6171f, 0.0714f}, {15.0488f, -12.4884f, 3.6964f}, {1, 1, 1}},
};

// Both suites read the shared samples.
class AseSamples : public testsupport::GlTest {
protected:
    // This override hides the base version, so GlTest::SetUp has to be called here or the tests
    // would run without its preparation.
    void SetUp() override {
        MORUN_NEEDS_SAMPLES();
        GlTest::SetUp();
    }
};

// Paths are loaded and never drawn here, so these tests do without the GL fixture.
class AseSamplePaths : public ::testing::Test {
protected:
    void SetUp() override { MORUN_NEEDS_SAMPLES(); }
};

}  // namespace

TEST_F(AseSamples, ExportsLoadWithTheirCountsAndValues) {
    for (const SceneSample& s : kScenes) {
        SCOPED_TRACE(s.file);
        AseScene scene;
        // Fatal, as is the object count check, because the code below dereferences objects and
        // reads their first vertex and face.
        ASSERT_EQ(scene.loadScene(sample(s.file).c_str()), 0);
        ASSERT_EQ(scene.getObjectCount(), s.objects);
        EXPECT_EQ(scene.getLightCount(), s.lights);

        unsigned vertices = 0, faces = 0;
        for (int i = 0; i < scene.getObjectCount(); ++i) {
            const AseObject& o = *scene.getObject(i);
            vertices += o.getVertexCount();
            faces += o.getFaceCount();
            // The fixed field positions found every corner of every face.
            for (std::size_t f = 0; f < o.getFaceCount(); ++f) {
                // Stops at the first bad face, since one misread column would otherwise report
                // thousands of them.
                ASSERT_TRUE(o.isFaceDrawable(f)) << "object " << i << " face " << f;
            }
        }
        EXPECT_EQ(vertices, s.totalVertices);
        EXPECT_EQ(faces, s.totalFaces);

        const AseObject& o = *scene.getObject(0);
        EXPECT_EQ(o.getVertexCount(), s.firstVertices);
        EXPECT_EQ(o.getFaceCount(), s.firstFaces);
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ((&o.vertices[0].x)[k], s.firstVertex[k]);
            EXPECT_FLOAT_EQ(o.position[k], s.firstPosition[k]);
            EXPECT_FLOAT_EQ(o.color[k], s.firstColor[k]);
        }
        EXPECT_EQ(o.faceA[0], s.firstFace[0]);
        EXPECT_EQ(o.faceB[0], s.firstFace[1]);
        EXPECT_EQ(o.faceC[0], s.firstFace[2]);
        EXPECT_FLOAT_EQ(o.normalX[0], s.firstNormal[0]);
        EXPECT_FLOAT_EQ(o.normalY[0], s.firstNormal[1]);
        EXPECT_FLOAT_EQ(o.normalZ[0], s.firstNormal[2]);
    }
}

TEST_F(AseSamples, TransformsAndLightsOfTheExports) {
    AseScene anim;
    anim.loadScene(sample("assimp_anim2.ASE").c_str());
    ASSERT_EQ(anim.getObjectCount(), 2);
    // The table checks object 0 alone; the second object shows that a later block gets its own
    // transform and colour.
    const AseObject& box02 = *anim.getObject(1);
    EXPECT_FLOAT_EQ(box02.position[0], -45.4570f);
    EXPECT_FLOAT_EQ(box02.rotationAxis[0], 0.9964f);
    // Stored just as the file writes it, with no conversion on loading; drawing hands the number
    // on as degrees.
    EXPECT_FLOAT_EQ(box02.rotationAngle, 0.2951f);
    EXPECT_FLOAT_EQ(box02.scale[2], 1.2611f);
    EXPECT_FLOAT_EQ(box02.color[2], 0.8980f);
    ASSERT_EQ(anim.getLightCount(), 3);
    EXPECT_FLOAT_EQ(anim.getLight(0)->position[0], 83.8439f);
    EXPECT_FLOAT_EQ(anim.getLight(0)->rotationAngle, 1.0147f);
    EXPECT_FLOAT_EQ(anim.getLight(2)->color[0], 0.95f);
    EXPECT_FLOAT_EQ(anim.getLight(2)->color[2], 1.0f);
    EXPECT_FLOAT_EQ(anim.getLight(2)->intensity, 1.0f);
    // The loader's trace must match to the letter, odd spelling included, with no break between
    // the object name and "Node TM". The normal is that of face 0, the same (0, 0, -1) as in the
    // table.
    EXPECT_NE(debugText.find("Box01Node TM\nNode MEsh\nsetmeshnormalat 0 0.000000 0.000000 -1.000000\n"),
              std::string::npos);

    AseScene statue;
    statue.loadScene(sample("gametutorials_statue.ASE").c_str());
    ASSERT_EQ(statue.getLightCount(), 4);
    EXPECT_FLOAT_EQ(statue.getObject(0)->scale[0], 0.5f);
    EXPECT_FLOAT_EQ(statue.getLight(0)->scale[1], 0.5f);
    // A light past the first shows that each light block fills its own record.
    EXPECT_FLOAT_EQ(statue.getLight(1)->position[0], 209.0750f);
    EXPECT_FLOAT_EQ(statue.getLight(1)->position[2], 156.6097f);
}

TEST_F(AseSamples, OtherConverterAndShapeOnlyFilesLoadEmpty) {
    // The other converter writes a tab after "*GEOMOBJECT": no block matches.
    for (const char* file : {"q3map2_wedge_45.ase", "therush_slices.ase"}) {
        AseScene scene;
        // Success means the file could be read, not that it held anything. Path differs: it
        // returns -1 when no shape is found.
        EXPECT_EQ(scene.loadScene(sample(file).c_str()), 0) << file;
        EXPECT_EQ(scene.getObjectCount(), 0) << file;
        EXPECT_EQ(scene.getLightCount(), 0) << file;
        // An empty scene still sets up its lights and state, which must raise no error.
        scene.draw();
        EXPECT_EQ(testsupport::drainGlErrors(), 0u) << file;
    }
}

TEST_F(AseSamples, ExportsDrawWithoutGlErrors) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // 8 by 6 units on a 640 x 480 window is 80 pixels per unit both ways, so shapes aren't
    // stretched.
    glOrtho(-4, 4, -3, 3, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    for (const char* file : {"assimp_anim2.ASE", "cafu_TonneTest_LoD5.ase", "gametutorials_statue.ASE",
                             "therush_tanker.ASE", "q3map2_wedge_45.ase"}) {
        AseScene scene;
        scene.loadScene(sample(file).c_str());
        glClear(GL_COLOR_BUFFER_BIT);
        scene.draw();
        for (int i = 0; i < scene.getObjectCount(); ++i) {
            // Draws each object a second time as a line strip, so both drawing modes meet the real
            // data.
            scene.getObject(i)->setLineMode(true);
            scene.getObject(i)->draw();
        }
        EXPECT_EQ(testsupport::drainGlErrors(), 0u) << file;
        EXPECT_EQ(testsupport::stackDepth(GL_MODELVIEW_STACK_DEPTH), 1) << file;
    }
    // The statue's head (scale 0.5 about the origin) covers the centre.
    AseScene statue;
    statue.loadScene(sample("gametutorials_statue.ASE").c_str());
    // The scenes drawn above left the clear colour black, so any pixel with colour in it comes
    // from the statue.
    glClear(GL_COLOR_BUFFER_BIT);
    statue.draw();
    const std::vector<std::uint8_t> pixels = testsupport::readPixels(0, 0, 640, 480);
    int lit = 0;
    // Pixels are four bytes each. Red, green and blue are joined with OR, so one non-zero channel
    // counts the pixel as lit; alpha is left out.
    for (std::size_t p = 0; p < pixels.size(); p += 4) lit += (pixels[p] | pixels[p + 1] | pixels[p + 2]) != 0;
    // 1000 of 307200 pixels is about 0.3 percent: enough to rule out stray dots without fixing the
    // exact picture.
    EXPECT_GT(lit, 1000);
    glDisable(GL_LIGHT0);
}

TEST_F(AseSamplePaths, SplineShapesWithOneLineLoadAsPaths) {
    struct Case {
        const char* file;
        int points;
        Vec3 first, last;
    };
    // The tanker holds two one-line shapes of 6 and 5 knots: the first is
    // taken. The slices' first shape has one line of 12 knots.
    const Case cases[] = {
        {"therush_tanker.ASE", 6, {-28.4560f, -149.8852f, 32.3942f}, {16.7907f, 132.1554f, 31.3905f}},
        {"therush_slices.ase", 12, {0.0f, -0.0f, 2.0f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        Path path;
        testing::internal::CaptureStdout();
        EXPECT_EQ(path.loadPath(sample(c.file).c_str()), 0) << c.file;
        // A successful load must print nothing, so the capture has to start before the call.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.file;
        ASSERT_EQ(path.getPointCount(), c.points) << c.file;
        Vec3 p;
        path.getPoint(0, p);
        EXPECT_FLOAT_EQ(p.x, c.first.x) << c.file;
        EXPECT_FLOAT_EQ(p.y, c.first.y) << c.file;
        EXPECT_FLOAT_EQ(p.z, c.first.z) << c.file;
        // The index here equals the point count, not count - 1: for the tanker, index 6 must give
        // the last of its 6 knots.
        path.getPoint(c.points, p);
        EXPECT_FLOAT_EQ(p.x, c.last.x) << c.file;
        EXPECT_FLOAT_EQ(p.y, c.last.y) << c.file;
        EXPECT_FLOAT_EQ(p.z, c.last.z) << c.file;
    }

    // Models without a one-line shape: the path is not found.
    for (const char* file : {"assimp_anim2.ASE", "q3map2_wedge_45.ase"}) {
        Path path;
        testing::internal::CaptureStdout();
        EXPECT_EQ(path.loadPath(sample(file).c_str()), -1);
        // The message carries the full path as it was passed in, and its wording is matched
        // exactly.
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Path::loadPath - " + sample(file) + " not a path found ??\n");
        // A failed load leaves the path empty.
        EXPECT_EQ(path.getPointCount(), 0);
    }
}
