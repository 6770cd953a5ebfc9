// The pictures and ASE files of data/ in the exact layouts the program's
// readers take: the TGA header block they compare, the line positions the
// ASE readers count. A file that drifts from them loads as nothing at all.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DataFiles.h"
#include "gfx/AseScene.h"
#include "gfx/Path.h"
#include "gfx/Tga.h"
#include "gfx/Vec3.h"

namespace {

using datafiles::dataPath;
using datafiles::readLines;

// A power of two has a single bit set, so clearing the lowest set bit with v & (v - 1) leaves
// zero: 64 & 63 is 0, while 96 & 95 is 64. The leading test on v rejects zero, which would
// otherwise pass.
bool powerOfTwo(unsigned v) { return v && !(v & (v - 1)); }

TEST(DataPictures, AreUncompressedTrueColourReadyForTexturing) {
    const char* const kNames[] = {"tobal.tga",   "light.tga",   "nurom.tga",  "circle.tga",  "tevino.tga",
                                  "layer01.tga", "layer02.tga", "layer03.tga", "sole.tga",   "trace.tga",
                                  "nurom2.tga",  "morun.tga",   "2005.tga",   "greetings.tga"};
    // Start of a TGA header: no ID field, no colour map, image type 2 (uncompressed true colour),
    // and zero colour-map and origin fields. The sizes begin at byte 12, so they stay out of the
    // comparison.
    const std::uint8_t kAcceptedStart[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> b = datafiles::readBytes(dataPath(name));
        // Has to be fatal, because the header bytes are indexed below. A picture that can't be
        // opened comes back from readBytes as an empty vector and ends here too.
        ASSERT_GE(b.size(), 18u);
        EXPECT_EQ(std::memcmp(b.data(), kAcceptedStart, 12), 0);
        // Width and height are little-endian 16-bit values: the bytes 0 and 1 give 0 + 256 * 1 =
        // 256.
        const unsigned w = b[12] + 256u * b[13], h = b[14] + 256u * b[15], bpp = b[16];
        ASSERT_TRUE(bpp == 24 || bpp == 32) << bpp;
        // Bit 5 of the descriptor byte marks rows stored from the top down. OpenGL takes the first
        // row as the bottom one, so the bit must be clear.
        EXPECT_EQ(b[17] & 0x20, 0) << "rows must go bottom first";
        // The pixels must fill the file with nothing after them: 256 x 256 at 24 bits takes 18 +
        // 196608 = 196626 bytes.
        EXPECT_EQ(b.size(), 18u + size_t(w) * h * (bpp / 8));
        EXPECT_TRUE(powerOfTwo(w) && powerOfTwo(h)) << w << " x " << h;
        // Rows are unpacked with OpenGL's default alignment of four bytes.
        EXPECT_EQ(w * (bpp / 8) % 4, 0u);
        // Takes the largest byte after the header as the brightness, so one byte above 128 is
        // enough to pass.
        std::uint8_t brightest = 0;
        for (size_t i = 18; i < b.size(); ++i) brightest = std::max(brightest, b[i]);
        EXPECT_GT(brightest, 128) << "picture is blank";
        gfx::TgaImage image;
        EXPECT_TRUE(gfx::decodeTga(b.data(), b.size(), image)) << gfx::tgaStatusName(image.status);
    }
}

struct Knot {
    double x, y, z;
};

// The path reader: header line, then the first top-level one-line shape.
std::vector<Knot> readPath(const std::string& name) {
    // readLines keeps carriage returns, so the exact comparisons below also demand plain newline
    // endings.
    const std::vector<std::string> lines = readLines(dataPath(name));
    std::vector<Knot> knots;
    EXPECT_FALSE(lines.empty());
    // EXPECT macros don't leave the function, so it returns by hand. The empty vector then fails
    // the minimum sizes in CameraTracksHaveTheirShapes.
    if (lines.empty() || lines[0] != "*3DSMAX_ASCIIEXPORT\t200") return knots;
    size_t i = 1;
    while (i < lines.size() && lines[i] != "\t*SHAPE_LINECOUNT 1") ++i;
    // With the match at index 40, the vertex count is at 42 and the first knot at 43. Without a
    // match i equals lines.size(), so the same test covers that case.
    EXPECT_LT(i + 2, lines.size()) << "no one-line shape";
    if (i + 2 >= lines.size()) return knots;
    char keyword[256];
    int count = 0;
    EXPECT_EQ(std::sscanf(lines[i + 2].c_str(), "%255s %d", keyword, &count), 2);
    EXPECT_STREQ(keyword, "*SHAPE_VERTEXCOUNT");
    for (int k = 0; k < count && i + 3 + k < lines.size(); ++k) {
        Knot p{};
        // Starts at -1, so a line that doesn't parse fails the numbering check as well. Knots must
        // be numbered 0, 1, 2 and so on without gaps.
        int index = -1;
        EXPECT_EQ(std::sscanf(lines[i + 3 + k].c_str(), "%255s %d %lf %lf %lf", keyword, &index, &p.x, &p.y, &p.z), 5);
        EXPECT_EQ(index, k);
        knots.push_back(p);
    }
    EXPECT_EQ(lines[i + 3 + count], "\t}");
    return knots;
}

TEST(DataPaths, CameraTracksHaveTheirShapes) {
    const std::vector<Knot> corridor = readPath("9cranes_campath01_v2.ASE");
    ASSERT_GE(corridor.size(), 200u) << "a few hundred knots";
    // The bounds start inverted, so the first knot replaces both. The track must then run from
    // below -400 to above 400 in x.
    double minX = 1e9, maxX = -1e9;
    for (const Knot& k : corridor) {
        minX = std::min(minX, k.x);
        maxX = std::max(maxX, k.x);
        // The hypotenuse of y and z is the distance from the x axis. A knot at y = 12, z = 16 lies
        // at exactly 20 and fails, because the bound is strict.
        EXPECT_GT(std::hypot(k.y, k.z), 20.0) << "the camera passes beside the corridor's axis";
    }
    EXPECT_LT(minX, -400.0);
    EXPECT_GT(maxX, 400.0);

    const std::vector<Knot> circle = readPath("9cranes_pathcirculo.ASE");
    ASSERT_GE(circle.size(), 100u);
    // The circle goes round the y axis: y is left out, so a knot may have any height but must keep
    // radius 320 to within 0.01.
    for (const Knot& k : circle) EXPECT_NEAR(std::hypot(k.x, k.z), 320.0, 0.01);

    EXPECT_GE(readPath("9cranes_campathlook01.ASE").size(), 2u);
}

// Totals over one whole file. The faces are summed over its meshes, and targeted counts light-type
// lines, not light objects.
struct SceneCounts {
    int objects = 0, faces = 0, lights = 0, targeted = 0;
};

// Walks the scene file at the line positions the scene reader relies on.
SceneCounts walkScene(const std::string& name) {
    const std::vector<std::string> l = readLines(dataPath(name));
    SceneCounts counts;
    EXPECT_FALSE(l.empty());
    if (l.empty()) return counts;
    EXPECT_EQ(l[0], "*3DSMAX_ASCIIEXPORT\t200");
    char key[256];
    for (size_t i = 0; i < l.size(); ++i) {
        if (l[i] == "\t*NODE_TM {") {
            // A node's transform is read at fixed offsets: with its opening line at index 20, the
            // position is at 29, the scale at 32 and the closing brace at 35. That last line must
            // exist before any of them is indexed.
            EXPECT_LT(i + 15, l.size());
            if (i + 15 >= l.size()) break;
            // rfind from position 0 can match only at the start, which makes it a prefix test. The
            // printed number is the index plus one, since editors count lines from 1.
            EXPECT_EQ(l[i + 9].rfind("\t\t*TM_POS ", 0), 0u) << "line " << i + 10;
            EXPECT_EQ(l[i + 10].rfind("\t\t*TM_ROTAXIS ", 0), 0u) << "line " << i + 11;
            EXPECT_EQ(l[i + 11].rfind("\t\t*TM_ROTANGLE ", 0), 0u) << "line " << i + 12;
            EXPECT_EQ(l[i + 12].rfind("\t\t*TM_SCALE ", 0), 0u) << "line " << i + 13;
            EXPECT_EQ(l[i + 15], "\t}") << "line " << i + 16;
        } else if (l[i] == "*GEOMOBJECT {") {
            ++counts.objects;
        } else if (l[i] == "*LIGHTOBJECT {") {
            ++counts.lights;
        } else if (l[i] == "\t*LIGHT_TYPE Target") {
            ++counts.targeted;
        } else if (l[i] == "\t*LIGHT_SETTINGS {") {
            EXPECT_EQ(l[i + 2].rfind("\t\t*LIGHT_COLOR ", 0), 0u);
            EXPECT_EQ(l[i + 3].rfind("\t\t*LIGHT_INTENS ", 0), 0u);
        } else if (l[i] == "\t*MESH {") {
            int vertices = 0, faces = 0;
            EXPECT_EQ(std::sscanf(l[i + 2].c_str(), "%255s %d", key, &vertices), 2);
            EXPECT_EQ(std::sscanf(l[i + 3].c_str(), "%255s %d", key, &faces), 2);
            // For a mesh opening at index 100 with 8 vertices, the vertices are at 105 to 112 and
            // their closing brace at 113. Adding 2 then steps over the brace and the face list's
            // header, so the faces begin at 115.
            size_t k = i + 5;
            for (int v = 0; v < vertices; ++v, ++k) {
                float x, y, z;
                int index;
                EXPECT_EQ(std::sscanf(l[k].c_str(), "%255s %d %f %f %f", key, &index, &x, &y, &z), 5);
            }
            EXPECT_EQ(l[k], "\t\t}");
            k += 2;
            for (int f = 0; f < faces; ++f, ++k) {
                // In "*MESH_FACE 0: A: 0 B: 1 C: 2" s1 takes the colon left after the number, and
                // s2 to s4 take the corner labels. Corners start at -1, so one that isn't parsed
                // fails the range check.
                int number, a = -1, b = -1, c = -1;
                char s1[256], s2[256], s3[256], s4[256];
                EXPECT_EQ(std::sscanf(l[k].c_str(), "%255s %d %255s %255s %d %255s %d %255s %d", key, &number, s1, s2,
                                      &a, s3, &b, s4, &c),
                          9);
                for (int index : {a, b, c}) EXPECT_TRUE(index >= 0 && index < vertices) << "line " << k + 1;
            }
            EXPECT_EQ(l[k], "\t\t}");
            while (k < l.size() && l[k] != "\t\t*MESH_NORMALS {" && l[k] != "}") ++k;
            // The search above also stops at the object's closing brace, so a mesh without normals
            // can't match those of the next object.
            EXPECT_EQ(l[k], "\t\t*MESH_NORMALS {") << "each mesh carries its normals";
            for (int f = 0; f < faces; ++f) {
                float x, y, z;
                int index;
                // Each face takes four lines, of which only the first, its face normal, is read.
                // With the header at k, face 2 is at k + 9.
                EXPECT_EQ(std::sscanf(l[k + 1 + 4 * f].c_str(), "%255s %d %f %f %f", key, &index, &x, &y, &z), 5);
                EXPECT_STREQ(key, "*MESH_FACENORMAL");
                // This is the squared length, so the tolerance allows lengths from about 0.995 to
                // 1.005.
                EXPECT_NEAR(x * x + y * y + z * z, 1.0, 0.01);
            }
            EXPECT_EQ(l[k + 1 + 4 * faces], "\t\t}");
            counts.faces += faces;
        }
    }
    return counts;
}

TEST(DataScenes, MeshesAndLightsFollowTheExportLayout) {
    const SceneCounts paralel = walkScene("d_paralel.ASE");
    EXPECT_EQ(paralel.objects, 1);
    EXPECT_LE(paralel.faces, 24) << "drawn 200 times a frame";

    const SceneCounts test = walkScene("tests04.ASE");
    EXPECT_GE(test.objects, 2);
    EXPECT_GE(test.lights, 2);
    EXPECT_GE(test.targeted, 1);
}

// The same files through the program's own readers: every record filled,
// every face drawable, the targeted light ending on its target.
TEST(DataScenes, LoadThroughTheReaders) {
    struct Case {
        const char* file;
        int objects, lights;
    };
    // The counts are exact here, whereas the layout walk of tests04.ASE accepts two or more
    // objects and lights.
    for (const Case& c : {Case{"d_paralel.ASE", 1, 0}, Case{"tests04.ASE", 3, 2}}) {
        SCOPED_TRACE(c.file);
        gfx::AseScene scene;
        ASSERT_EQ(scene.loadScene(dataPath(c.file).c_str()), 0);
        ASSERT_EQ(scene.getObjectCount(), c.objects);
        ASSERT_EQ(scene.getLightCount(), c.lights);
        for (int i = 0; i < scene.getObjectCount(); ++i) {
            const gfx::AseObject* object = scene.getObject(i);
            ASSERT_NE(object, nullptr);
            EXPECT_GT(object->getFaceCount(), 0u);
            for (std::size_t f = 0; f < object->getFaceCount(); ++f) {
                EXPECT_TRUE(object->isFaceDrawable(f)) << "object " << i << " face " << f;
                const float n = object->normalX[f] * object->normalX[f] + object->normalY[f] * object->normalY[f] +
                                object->normalZ[f] * object->normalZ[f];
                EXPECT_NEAR(n, 1.0f, 0.01f) << "object " << i << " face " << f;
            }
            // The channels are summed, so one strong channel is enough: (0.6, 0, 0) passes.
            EXPECT_GT(object->color[0] + object->color[1] + object->color[2], 0.5f);
        }
        for (int i = 0; i < scene.getLightCount(); ++i) EXPECT_GT(scene.getLight(i)->intensity, 0.0f);
    }
    gfx::AseScene test;
    test.loadScene(dataPath("tests04.ASE").c_str());
    const gfx::AseLight* spot = test.getLight(1);
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->position[0], 0.0f) << "a targeted light keeps its target's transform";

    for (const char* file : {"9cranes_campath01_v2.ASE", "9cranes_pathcirculo.ASE", "9cranes_campathlook01.ASE"}) {
        gfx::Path path;
        EXPECT_EQ(path.loadPath(dataPath(file).c_str()), 0) << file;
        // The program's reader and readPath must find the same number of points, so a change in
        // how either one reads the layout shows up here.
        EXPECT_EQ(static_cast<std::size_t>(path.getPointCount()), readPath(file).size()) << file;
    }
}

}  // namespace
