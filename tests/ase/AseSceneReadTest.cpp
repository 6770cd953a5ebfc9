// Reading ASE scenes into records: no GL needed.
#include "gfx/AseScene.h"

#include "AseTextBuilder.h"
#include "support/GlTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

using gfx::AseLight;
using gfx::AseObject;
using gfx::AseScene;
using testsupport::fixturePath;

namespace {

// Adds nothing to its base, which supplies debugText, the text that the tests compare with what
// the loader reports. A test that compares the output of two loads saves and clears it in between.
class AseRead : public testsupport::SinkTest {};

// Binary mode keeps the line ends as they are in the file, which the CR LF test needs, since
// withCrLf puts a CR before every LF it finds. A file that cannot be opened gives an empty string.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The size check guards the indexing below, but a failed ASSERT returns from this helper only, not
// from the test that called it. The fourth component has to be exactly 0, so it is compared
// without tolerance.
void expectVertex(const AseObject& o, std::size_t i, float x, float y, float z) {
    ASSERT_LT(i, o.vertices.size());
    EXPECT_FLOAT_EQ(o.vertices[i].x, x) << "vertex " << i;
    EXPECT_FLOAT_EQ(o.vertices[i].y, y) << "vertex " << i;
    EXPECT_FLOAT_EQ(o.vertices[i].z, z) << "vertex " << i;
    EXPECT_EQ(o.vertices[i].w, 0.0f) << "vertex " << i;
}

asetest::GeomSpec triangle(const std::string& name) {
    asetest::GeomSpec g;
    g.name = name;
    g.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    g.faces = {{0, 1, 2}};
    g.normals = {{0, 0, 1}};
    return g;
}

}  // namespace

TEST_F(AseRead, TwoFaceMeshIsReadAsWritten) {
    AseScene scene;
    ASSERT_EQ(scene.loadScene(fixturePath("ase/two_face_mesh.ase").c_str()), 0);
    // This has to be fatal: getObject gives null for an index outside the array, and its result is
    // dereferenced next.
    ASSERT_EQ(scene.getObjectCount(), 1);
    EXPECT_EQ(scene.getLightCount(), 0);
    const AseObject& o = *scene.getObject(0);

    EXPECT_FALSE(o.lineMode);
    EXPECT_FLOAT_EQ(o.position[0], 1.5f);
    EXPECT_FLOAT_EQ(o.position[1], -2.0f);
    EXPECT_FLOAT_EQ(o.position[2], 3.25f);
    EXPECT_FLOAT_EQ(o.rotationAxis[2], 1.0f);
    EXPECT_FLOAT_EQ(o.rotationAngle, 0.5f);
    EXPECT_FLOAT_EQ(o.scale[0], 2.0f);
    EXPECT_FLOAT_EQ(o.scale[1], 3.0f);
    EXPECT_FLOAT_EQ(o.scale[2], 4.0f);

    // Second and third coordinates change places; the index on the line is
    // ignored (the file lists 0, 3, 1, 2).
    ASSERT_EQ(o.getVertexCount(), 4u);
    // With the exchange undone, the first vertex line lists 10, 20, 30. Vertices keep the order of
    // their lines, so the second line, numbered 3, is vertex 1.
    expectVertex(o, 0, 10, 30, 20);
    expectVertex(o, 1, 1, 3, 2);
    expectVertex(o, 2, 4, 6, 5);
    expectVertex(o, 3, 7, 9, 8);

    ASSERT_EQ(o.getFaceCount(), 2u);
    EXPECT_EQ(o.faceA, (std::vector<int>{0, 2}));
    EXPECT_EQ(o.faceB, (std::vector<int>{1, 3}));
    EXPECT_EQ(o.faceC, (std::vector<int>{2, 0}));

    // Normals as written, no exchange; found past the texture vertices.
    EXPECT_EQ(o.normalX, (std::vector<float>{0.0f, 0.5f}));
    EXPECT_EQ(o.normalY, (std::vector<float>{1.0f, 0.5f}));
    EXPECT_EQ(o.normalZ, (std::vector<float>{0.0f, 0.7f}));

    float c[4] = {};
    EXPECT_EQ(o.getColor(c), c);
    EXPECT_FLOAT_EQ(c[0], 0.25f);
    EXPECT_FLOAT_EQ(c[1], 0.5f);
    EXPECT_FLOAT_EQ(c[2], 0.75f);
    EXPECT_FLOAT_EQ(c[3], 1.0f);
}

TEST_F(AseRead, TwoFaceMeshDebugOutputSequence) {
    AseScene scene;
    scene.loadScene(fixturePath("ase/two_face_mesh.ase").c_str());
    // The name is reported without a line end, so the output starts with PlateNode TM. The two
    // normals then give two lines apiece, with the same index and values to six decimals.
    EXPECT_EQ(debugText,
              "Plate"
              "Node TM\n"
              "Node MEsh\n"
              "setmeshnormalat 0 0.000000 1.000000 0.000000\n"
              "0 0.000000 1.000000 0.000000\n"
              "setmeshnormalat 1 0.500000 0.500000 0.700000\n"
              "1 0.500000 0.500000 0.700000\n");
}

TEST_F(AseRead, CrLfTextGivesTheSameRecordsAndOutput) {
    const std::string lf = readText(fixturePath("ase/two_face_mesh.ase"));
    AseScene a, b;
    a.loadSceneFromText(lf);
    const std::string lfDebug = debugText;
    debugText.clear();
    b.loadSceneFromText(asetest::withCrLf(lf));
    EXPECT_EQ(debugText, lfDebug);
    ASSERT_EQ(b.getObjectCount(), 1);
    const AseObject& x = *a.getObject(0);
    const AseObject& y = *b.getObject(0);
    EXPECT_EQ(y.getVertexCount(), x.getVertexCount());
    for (std::size_t i = 0; i < x.vertices.size(); ++i) expectVertex(y, i, x.vertices[i].x, x.vertices[i].y, x.vertices[i].z);
    EXPECT_EQ(y.faceA, x.faceA);
    EXPECT_EQ(y.normalZ, x.normalZ);
    EXPECT_EQ(y.scale[2], x.scale[2]);
    EXPECT_EQ(y.color[2], x.color[2]);
}

TEST_F(AseRead, ObjectLightObjectWithGroupAndTargetedLight) {
    AseScene scene;
    ASSERT_EQ(scene.loadScene(fixturePath("ase/object_light_object.ase").c_str()), 0);
    // The object inside the group is indented: neither counted nor read.
    ASSERT_EQ(scene.getObjectCount(), 2);
    ASSERT_EQ(scene.getLightCount(), 1);
    EXPECT_FLOAT_EQ(scene.getObject(0)->position[0], 1.0f);
    EXPECT_FLOAT_EQ(scene.getObject(0)->color[0], 1.0f);
    EXPECT_FLOAT_EQ(scene.getObject(1)->position[0], 2.0f);
    EXPECT_FLOAT_EQ(scene.getObject(1)->color[1], 1.0f);
    // An object's name reaches the debug output when its block is read, so a missing name shows
    // that the block was not read at all, which the count alone would not.
    EXPECT_EQ(debugText.find("Grouped"), std::string::npos);
    EXPECT_NE(debugText.find("First"), std::string::npos);
    EXPECT_NE(debugText.find("Second"), std::string::npos);

    // The targeted light keeps the target's transform, the last one read.
    const AseLight& light = *scene.getLight(0);
    EXPECT_FLOAT_EQ(light.position[0], -4.0f);
    EXPECT_FLOAT_EQ(light.position[1], 5.0f);
    EXPECT_FLOAT_EQ(light.position[2], -6.0f);
    EXPECT_FLOAT_EQ(light.rotationAngle, 0.0f);
    EXPECT_FLOAT_EQ(light.color[0], 1.0f);
    EXPECT_FLOAT_EQ(light.color[1], 0.5f);
    EXPECT_FLOAT_EQ(light.color[2], 0.0f);
    EXPECT_FLOAT_EQ(light.color[3], 1.0f);
    EXPECT_FLOAT_EQ(light.intensity, 2.0f);
    // Lights report nothing: their names do not reach the debug output.
    EXPECT_EQ(debugText.find("Spot01"), std::string::npos);
}

TEST_F(AseRead, TransformIsTakenByLinePositionNotKeyword) {
    // Lines 9 to 12 of the block are read whatever their keywords are.
    std::string text = asetest::header() + asetest::geomObject(triangle("Moved"));
    // Replaces the first match only. A failed ASSERT leaves the lambda, not the test, and prints
    // the text that was not found.
    const auto replace = [&text](const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace("*TM_POS 0.0000\t0.0000\t0.0000", "*SOMETHING 4.0 5.0 6.0");
    replace("*TM_ROTANGLE 0.0000", "*ANGLE_IN_RADIANS 0.75");
    AseScene scene;
    scene.loadSceneFromText(text);
    ASSERT_EQ(scene.getObjectCount(), 1);
    EXPECT_FLOAT_EQ(scene.getObject(0)->position[0], 4.0f);
    // The third value stays third: unlike vertices, the position has no coordinates exchanged.
    EXPECT_FLOAT_EQ(scene.getObject(0)->position[2], 6.0f);
    EXPECT_FLOAT_EQ(scene.getObject(0)->rotationAngle, 0.75f);
}

TEST_F(AseRead, NodeNameRule) {
    struct Case {
        const char* written;
        const char* reported;
    };
    // The name token ends at a blank, and its first and last characters are
    // dropped as the quotes, so the letter before a blank goes too.
    for (const Case& c : {Case{"Box01", "Box01"}, Case{"Box 01", "Bo"}, Case{"", ""}, Case{"x", "x"}}) {
        debugText.clear();
        AseScene scene;
        scene.loadSceneFromText(asetest::header() + asetest::geomObject(triangle(c.written)));
        // The report up to the first Node TM line is the name alone. For Box 01 the quoted name
        // breaks at the blank, the token is the opening quote plus Box, and dropping its first and
        // last characters leaves Bo. The empty name is just two quotes, so nothing remains.
        EXPECT_EQ(debugText.substr(0, debugText.find("Node TM\n")), c.reported) << c.written;
    }
}

TEST_F(AseRead, WireframeColourLineIsFoundAsSubstring) {
    struct Case {
        const char* line;
        float r, g, b;
    };
    for (const Case& c : {Case{"\t*WIREFRAME_COLOR 0.1 0.2 0.3", 0.1f, 0.2f, 0.3f},
                          Case{"\t\t*WIREFRAME_COLOR 0.4 0.5 0.6", 0.4f, 0.5f, 0.6f},
                          Case{"\t*WIREFRAME_COLOR_EXTRA 0.7 0.8 0.9", 0.7f, 0.8f, 0.9f},
                          Case{"*WIREFRAME_COLOR 0.9 0.9 0.9", 1.0f, 1.0f, 1.0f}}) {
        asetest::GeomSpec g = triangle("Tinted");
        g.withColor = false;
        std::string block = asetest::geomObject(g);
        // The last closing brace is the object's own, so the line goes inside the object after its
        // mesh. The builder's colour line is switched off above and cannot supply the values
        // instead.
        block.insert(block.rfind("}\n"), std::string(c.line) + "\n");
        AseScene scene;
        scene.loadSceneFromText(asetest::header() + block);
        ASSERT_EQ(scene.getObjectCount(), 1);
        const AseObject& o = *scene.getObject(0);
        // The first three lines contain a tab directly before the keyword, so deeper indentation
        // and a longer keyword still match. The last has no tab before it, is passed over, and the
        // colour stays at its default of 1, 1, 1.
        EXPECT_FLOAT_EQ(o.color[0], c.r) << c.line;
        EXPECT_FLOAT_EQ(o.color[1], c.g) << c.line;
        EXPECT_FLOAT_EQ(o.color[2], c.b) << c.line;
        EXPECT_FLOAT_EQ(o.color[3], 1.0f) << c.line;
    }
}

TEST_F(AseRead, NormalsSearchPassesOverTheNextObject) {
    // The first mesh has no normals block: the search runs into the second
    // object and takes its normals; the second object's record stays unread.
    asetest::GeomSpec first = triangle("NoNormals");
    first.withNormals = false;
    asetest::GeomSpec second = triangle("WithNormals");
    second.normals = {{0.25f, 0.5f, 0.75f}};
    second.position = {9, 9, 9};
    AseScene scene;
    scene.loadSceneFromText(asetest::header() + asetest::geomObject(first) + asetest::geomObject(second) +
                            asetest::lightObject({}));
    ASSERT_EQ(scene.getObjectCount(), 2);
    const AseObject& a = *scene.getObject(0);
    ASSERT_EQ(a.getFaceCount(), 1u);
    EXPECT_FLOAT_EQ(a.normalX[0], 0.25f);
    EXPECT_FLOAT_EQ(a.normalZ[0], 0.75f);

    const AseObject& b = *scene.getObject(1);
    // The count includes an object whose block was never read as its own, so the record exists
    // with its defaults: no vertices, no faces, position 0 and scale 1.
    EXPECT_EQ(b.getVertexCount(), 0u);
    EXPECT_EQ(b.getFaceCount(), 0u);
    EXPECT_FLOAT_EQ(b.position[0], 0.0f);
    EXPECT_FLOAT_EQ(b.scale[0], 1.0f);
    EXPECT_EQ(debugText.find("WithNormals"), std::string::npos);
    // The light after them is read again by the top-level pass.
    ASSERT_EQ(scene.getLightCount(), 1);
    EXPECT_FLOAT_EQ(scene.getLight(0)->intensity, 1.0f);
}

TEST_F(AseRead, MissingNormalsEndTheReadingOfTheFile) {
    asetest::GeomSpec only = triangle("Bare");
    only.withNormals = false;
    asetest::LightSpec light;
    light.color = {0.5f, 0.5f, 0.5f};
    AseScene scene;
    scene.loadSceneFromText(asetest::header() + asetest::geomObject(only) + asetest::lightObject(light));
    ASSERT_EQ(scene.getObjectCount(), 1);
    ASSERT_EQ(scene.getLightCount(), 1);
    // The normals are sized by the face count, not by what was found: one face gives one entry,
    // left at 0.
    EXPECT_EQ(scene.getObject(0)->normalZ, (std::vector<float>{0.0f}));
    EXPECT_EQ(scene.getObject(0)->getVertexCount(), 3u);
    // The light was passed over by the search: it keeps its defaults.
    EXPECT_FLOAT_EQ(scene.getLight(0)->color[0], 0.0f);
    EXPECT_EQ(debugText.find("setmeshnormalat"), std::string::npos);
}

TEST_F(AseRead, LightWithoutSettingsReadsOn) {
    asetest::LightSpec unset;
    unset.withSettings = false;
    unset.position = {3, 2, 1};
    asetest::LightSpec later;
    later.position = {7, 8, 9};
    later.color = {0.2f, 0.4f, 0.6f};
    later.intensity = 3;

    // Up to the end of the file: the object after it is passed over.
    AseScene toEnd;
    toEnd.loadSceneFromText(asetest::header() + asetest::lightObject(unset) + asetest::geomObject(triangle("After")));
    ASSERT_EQ(toEnd.getObjectCount(), 1);
    ASSERT_EQ(toEnd.getLightCount(), 1);
    EXPECT_EQ(toEnd.getObject(0)->getFaceCount(), 0u);
    EXPECT_FLOAT_EQ(toEnd.getLight(0)->color[0], 0.0f);
    EXPECT_FLOAT_EQ(toEnd.getLight(0)->color[3], 1.0f);

    // Up to the next settings block, whose light then stays unread; the
    // transform blocks on the way overwrite the first light's one by one.
    AseScene taken;
    taken.loadSceneFromText(asetest::header() + asetest::lightObject(unset) + asetest::geomObject(triangle("After")) +
                            asetest::lightObject(later));
    ASSERT_EQ(taken.getLightCount(), 2);
    const AseLight& l = *taken.getLight(0);
    // The position went from (3, 2, 1) to the triangle's (0, 0, 0) and ended at the later light's
    // (7, 8, 9), the same light that supplies the settings.
    EXPECT_FLOAT_EQ(l.position[0], 7.0f);
    EXPECT_FLOAT_EQ(l.position[2], 9.0f);
    EXPECT_FLOAT_EQ(l.color[0], 0.2f);
    EXPECT_FLOAT_EQ(l.color[2], 0.6f);
    EXPECT_FLOAT_EQ(l.intensity, 3.0f);
    EXPECT_FLOAT_EQ(taken.getLight(1)->color[0], 0.0f);
    EXPECT_FLOAT_EQ(taken.getLight(1)->position[0], 0.0f);
    EXPECT_TRUE(debugText.empty()) << debugText;
}

TEST_F(AseRead, FilesWithoutContentOrThatCannotBeOpened) {
    AseScene scene;
    ASSERT_EQ(scene.loadScene(fixturePath("ase/two_face_mesh.ase").c_str()), 0);
    debugText.clear();
    // A failed open changes nothing and reports nothing.
    EXPECT_EQ(scene.loadScene(fixturePath("ase/no_such_file.ase").c_str()), -1);
    EXPECT_EQ(scene.loadScene(nullptr), -1);
    EXPECT_EQ(scene.getObjectCount(), 1);
    EXPECT_TRUE(debugText.empty());

    // Text without a readable object is still a successful load. The last text ends in an object's
    // opening line with no line end after it, and no object is counted for it.
    for (const char* text : {"", "*3DSMAX_ASCIIEXPORT\t200\n", "\n\n\n", "}\n}\n*GEOMOBJECT {"}) {
        AseScene empty;
        EXPECT_EQ(empty.loadSceneFromText(text), 0);
        EXPECT_EQ(empty.getObjectCount(), 0);
        EXPECT_EQ(empty.getLightCount(), 0);
        EXPECT_EQ(empty.getObject(0), nullptr);
    }
}

TEST_F(AseRead, GetObjectOutsideTheArrayIsNull) {
    AseScene scene;
    scene.loadSceneFromText(asetest::header() + asetest::geomObject(triangle("One")));
    EXPECT_NE(scene.getObject(0), nullptr);
    EXPECT_EQ(scene.getObject(-1), nullptr);
    EXPECT_EQ(scene.getObject(1), nullptr);
    EXPECT_EQ(scene.getLight(0), nullptr);
}

TEST_F(AseRead, ListClosingLinesAreReadWithTheShortLimit) {
    // A closing line longer than 254 characters arrives in two pieces; the
    // second piece takes the place of the face list's opening line, and every
    // face line moves down by one.
    asetest::GeomSpec g;
    g.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    g.faces = {{0, 1, 2}, {2, 3, 0}};
    std::string text = asetest::header() + asetest::geomObject(g);
    // The trailing blank in the search text keeps it from matching the list's opening keyword, so
    // this finds the first vertex line and, from there, the brace that closes the vertex list.
    const std::size_t close = text.find("\t\t}\n", text.find("*MESH_VERTEX "));
    ASSERT_NE(close, std::string::npos);
    // The 3 steps over two tabs and the brace. The line is then 303 characters long: the first 254
    // are read as the closing line and the other 49 blanks as a line of their own.
    text.insert(close + 3, std::string(300, ' '));

    AseScene scene;
    scene.loadSceneFromText(text);
    ASSERT_EQ(scene.getObjectCount(), 1);
    const AseObject& o = *scene.getObject(0);
    ASSERT_EQ(o.getFaceCount(), 2u);
    // Entry 0 is read from the list's opening line, which holds no corner numbers, and ends up at
    // -1; entry 1 gets the first face, (0, 1, 2). The second face, (2, 3, 0), is not read, since
    // the count of two is used up.
    EXPECT_EQ(o.faceA, (std::vector<int>{-1, 0}));
    EXPECT_EQ(o.faceB, (std::vector<int>{-1, 1}));
    EXPECT_EQ(o.faceC, (std::vector<int>{-1, 2}));
    // Corners of -1 would index outside the vertices, so such a face is refused for drawing.
    EXPECT_FALSE(o.isFaceDrawable(0));
    EXPECT_TRUE(o.isFaceDrawable(1));
}
