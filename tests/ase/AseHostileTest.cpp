// Files that are cut off, lie about their counts or index outside their
// vertex lists: they load into bounded, drawable records, never past an
// array and never into a huge allocation or an endless loop.
#include "gfx/AseScene.h"
#include "gfx/Path.h"

#include "AseTextBuilder.h"
#include "support/GlTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

using gfx::AseObject;
using gfx::AseScene;

namespace {

// The tests below read and clear debugText, which this fixture's base supplies.
class AseHostile : public testsupport::SinkTest {};

// A file that cannot be opened gives an empty string, not an error, so callers that depend on the
// content check for that first. Binary mode keeps CR LF line ends as they are on disk.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One is added so that a last line without a line end still counts. Text that does end in a
// newline therefore scores one too many ("a\n" gives 2) and empty text gives 1, which is harmless
// for an upper bound.
std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

// Every array of every record is no larger than the text has lines, the
// face arrays agree in length, and every face the drawing would use has its
// three corners inside the vertex list.
void expectBounded(const AseScene& scene, const std::string& text, const std::string& what) {
    const std::size_t lines = lineCount(text);
    for (int i = 0; i < scene.getObjectCount(); ++i) {
        const AseObject& o = *scene.getObject(i);
        EXPECT_LE(o.vertices.size(), lines) << what;
        EXPECT_LE(o.faceA.size(), lines) << what;
        EXPECT_EQ(o.faceB.size(), o.faceA.size()) << what;
        EXPECT_EQ(o.faceC.size(), o.faceA.size()) << what;
        EXPECT_EQ(o.normalX.size(), o.faceA.size()) << what;
        for (std::size_t f = 0; f < o.faceA.size(); ++f) {
            // Faces with bad corners may stay in the arrays as long as isFaceDrawable turns them
            // down, so only the accepted ones are checked.
            if (!o.isFaceDrawable(f)) continue;
            // The cast turns a negative corner into a huge unsigned value, so this one comparison
            // catches both ends of the range.
            EXPECT_LT(static_cast<std::size_t>(o.faceA[f]), o.vertices.size()) << what;
            EXPECT_LT(static_cast<std::size_t>(o.faceB[f]), o.vertices.size()) << what;
            EXPECT_LT(static_cast<std::size_t>(o.faceC[f]), o.vertices.size()) << what;
        }
    }
}

// A unit square split along its 0-2 diagonal. Its 4 vertices and 2 faces are the numbers the count
// cases expect when a declared count is left alone.
asetest::GeomSpec quad() {
    asetest::GeomSpec g;
    g.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    g.faces = {{0, 1, 2}, {2, 3, 0}};
    return g;
}

}  // namespace

TEST_F(AseHostile, CountsTheLinesCannotBack) {
    // No real count can be negative, so -1 can mark the cases where only the general bounds are
    // checked.
    constexpr long kOnlyBounded = -1;
    struct Case {
        const char* name;
        const char* numVertex;
        const char* numFaces;
        long expectVertices, expectFaces;
    };
    // A bad vertex count must not stop the face list from being read: "-5" gives 0 vertices but
    // still 2 faces. Those faces then have no vertex to point at, and expectBounded fails if
    // either is reported drawable, since even corner 0 is not below a size of 0.
    const Case cases[] = {
        {"negative vertex count", "-5", "2", 0, 2},
        {"negative face count", "4", "-1", 4, 0},
        // Taken as far as the lines go: the rest of the file becomes
        // vertices, and the face lines lie past its end.
        {"vertex count past the int range", "99999999999", "2", kOnlyBounded, 2},
        {"absurd face count", "4", "2000000000", 4, kOnlyBounded},
        {"count that is not a number", "many", "2", 0, 2},
    };
    for (const Case& c : cases) {
        asetest::GeomSpec g = quad();
        // Only the declared counts change. The quad's four vertices and two faces are still handed
        // to the builder, so the text contradicts itself.
        g.numVertexText = c.numVertex;
        g.numFacesText = c.numFaces;
        const std::string text = asetest::header() + asetest::geomObject(g);
        AseScene scene;
        EXPECT_EQ(scene.loadSceneFromText(text), 0) << c.name;
        // This has to stop the test on failure, because object 0 is dereferenced below.
        ASSERT_EQ(scene.getObjectCount(), 1) << c.name;
        expectBounded(scene, text, c.name);
        const AseObject& o = *scene.getObject(0);
        if (c.expectVertices != kOnlyBounded) {
            EXPECT_EQ(static_cast<long>(o.getVertexCount()), c.expectVertices) << c.name;
        }
        if (c.expectFaces != kOnlyBounded) {
            EXPECT_EQ(static_cast<long>(o.getFaceCount()), c.expectFaces) << c.name;
        }
    }
}

TEST_F(AseHostile, FaceCornersOutsideTheVertexListAreNotDrawable) {
    asetest::GeomSpec g = quad();
    // With vertices 0 to 3, corner 4 is the first index past the end and -1 the first before the
    // start. The last face uses corner 3, the highest valid one, to show that the limit is not one
    // too low.
    g.faces = {{0, 1, 2}, {0, 4, 1}, {-1, 0, 1}, {3, 2, 1}};
    AseScene scene;
    scene.loadSceneFromText(asetest::header() + asetest::geomObject(g));
    const AseObject& o = *scene.getObject(0);
    // Bad faces are kept, not dropped, so face numbers still match the order in the file.
    ASSERT_EQ(o.getFaceCount(), 4u);
    EXPECT_TRUE(o.isFaceDrawable(0));
    EXPECT_FALSE(o.isFaceDrawable(1));
    EXPECT_FALSE(o.isFaceDrawable(2));
    EXPECT_TRUE(o.isFaceDrawable(3));
    // The last face is number 3, so asking about face 4 must answer false and not read past the
    // arrays.
    EXPECT_FALSE(o.isFaceDrawable(4));
}

TEST_F(AseHostile, EveryCutOfRealExportsLoadsBounded) {
    MORUN_NEEDS_SAMPLES();
    // Cutting a file at any point leaves blocks open, counts unbacked and
    // lines half written; each cut must load into bounded records.
    for (const char* name : {"samples/ase/assimp_anim2.ASE", "samples/ase/cafu_TonneTest_LoD5.ase"}) {
        const std::string whole = readText(testsupport::sharedPath(name));
        ASSERT_FALSE(whole.empty()) << name;
        // The first cut is at 0, which loads an empty text. The return value is not checked in
        // this loop, only the bounds.
        for (std::size_t cut = 0; cut < whole.size(); cut += 97) {
            const std::string text = whole.substr(0, cut);
            AseScene scene;
            scene.loadSceneFromText(text);
            expectBounded(scene, text, std::string(name) + " cut at " + std::to_string(cut));
        }
    }
    const char* shapes = "samples/ase/therush_slices.ase";
    const std::string whole = readText(testsupport::sharedPath(shapes));
    ASSERT_FALSE(whole.empty()) << shapes;
    // Only EXPECT checks are used until the capture ends. An ASSERT that failed in the loop would
    // return from the test and leave standard output redirected.
    testing::internal::CaptureStdout();
    for (std::size_t cut = 0; cut < whole.size(); cut += 89) {
        const std::string text = whole.substr(0, cut);
        gfx::Path path;
        path.loadPathFromText(text, shapes);
        // Each point needs a line of its own, so the line count limits the points whatever number
        // the file declares.
        EXPECT_LE(static_cast<std::size_t>(path.getPointCount()), lineCount(text)) << "cut at " << cut;
    }
    testing::internal::GetCapturedStdout();
}

TEST_F(AseHostile, LongLinesAndOddBytes) {
    const std::string longName(10000, 'n');
    const std::string longLine(5000, ' ');
    asetest::GeomSpec named = quad();
    named.name = longName;
    struct Case {
        const char* name;
        std::string text;
    };
    // The first case must stay first, because the check after the loop loads cases[0] again for
    // its long name. The text with zero bytes needs its explicit length, since a string built from
    // the literal alone would end at the first zero.
    const Case cases[] = {
        {"name far longer than a token", asetest::header() + asetest::geomObject(named)},
        {"long blank line before the block", asetest::header() + longLine + "\n" + asetest::geomObject(quad())},
        // A line that a 4095-character read splits so that the second piece
        // is an opening line: the piece is a line of its own to the reader.
        {"opening line hidden in a long line",
         asetest::header() + std::string(4095, 'x') + "*GEOMOBJECT {\n" + asetest::geomObject(quad())},
        {"zero bytes in lines", asetest::header() + std::string("\0\0\n*GEOMOBJECT {\n\0\n}\n", 18)},
        {"lone carriage returns", asetest::header() + "*GEOMOBJECT {\r\r\n\t*MESH {\r\n\r\r\r"},
        {"closing braces only", "}\n}\n}\n"},
        {"mesh opening at the very end", asetest::header() + "*GEOMOBJECT {\n\t*MESH {\n"},
        {"transform opening at the very end", asetest::header() + "*LIGHTOBJECT {\n\t*NODE_TM {\n"},
    };
    for (const Case& c : cases) {
        AseScene scene;
        // The case made of closing braces has no header line and still has to return 0, so the
        // scene reader does not insist on a header, unlike the path reader.
        EXPECT_EQ(scene.loadSceneFromText(c.text), 0) << c.name;
        expectBounded(scene, c.text, c.name);
    }
    // The long name reaches the debug output cut to a token's length.
    debugText.clear();
    AseScene scene;
    scene.loadSceneFromText(cases[0].text);
    // The loop has already loaded this text once, so debugText was cleared to judge this load
    // alone. The two searches leave the exact cut open: 250 characters in a row must survive, all
    // 10000 must not.
    EXPECT_EQ(debugText.find(longName), std::string::npos);
    EXPECT_NE(debugText.find(std::string(250, 'n')), std::string::npos);
}

TEST_F(AseHostile, EndlessFilesAreRefusedLikeMissingOnes) {
    // /dev/zero never ends: it is refused once it outgrows any real export.
    AseScene scene;
    EXPECT_EQ(scene.loadScene("/dev/zero"), -1);
    EXPECT_EQ(scene.getObjectCount(), 0);
    gfx::Path path;
    debugText.clear();
    EXPECT_EQ(path.loadPath("/dev/zero"), -1);
    // This is the same line that a missing file produces, so a caller cannot tell the two apart.
    EXPECT_EQ(debugText, "Path::loadPath - can't open /dev/zero\n");
}

namespace {

// Each piece keeps its newline, so joining the pieces gives back the exact text. "a\nb" becomes
// "a\n" and "b", and a final newline adds no empty piece.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start + 1));
        start = end + 1;
    }
    return lines;
}

// One random edit of the kind a damaged or hand-edited export shows.
std::string mutate(const std::string& text, std::mt19937& rng) {
    std::vector<std::string> lines = splitLines(text);
    // An earlier edit may have removed everything, and pick(0) would divide by zero.
    if (lines.empty()) return text;
    const auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    const std::size_t at = pick(lines.size());
    static const char* const kNumbers[] = {"-1", "0", "7", "-2147483648", "2147483647", "99999999999", "nan", "1e39"};
    static const char* const kLines[] = {"*GEOMOBJECT {\n", "*LIGHTOBJECT {\n", "\t*MESH {\n", "\t*NODE_TM {\n",
                                         "\t\t*MESH_NORMALS {\n", "}\n", "\t*LIGHT_SETTINGS {\n", "\n"};
    switch (rng() % 6) {
    case 0: lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at)); break;
    // The inserted line is a reference into the same vector. The standard requires insert to cope
    // with that, so no copy is needed first.
    case 1: lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), lines[pick(lines.size())]); break;
    case 2: lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), kLines[pick(std::size(kLines))]); break;
    case 3: {
        // Replace the first number on the line.
        std::string& line = lines[at];
        // The search starts at a digit, so a leading minus sign stays: "-1.5 2" with "7" becomes
        // "-7 2". Digits inside names and index columns count as numbers too.
        const std::size_t digit = line.find_first_of("0123456789");
        if (digit != std::string::npos) {
            const std::size_t end = line.find_first_not_of("0123456789.-", digit);
            line.replace(digit, (end == std::string::npos ? line.size() : end) - digit, kNumbers[pick(std::size(kNumbers))]);
        }
        break;
    }
    // Both picks can be the same line, which leaves the text unchanged.
    case 4: std::swap(lines[at], lines[pick(lines.size())]); break;
    default: lines.resize(at); break;
    }
    std::string out;
    for (const std::string& line : lines) out += line;
    return out;
}

class AseHostileGl : public testsupport::GlTest {};

}  // namespace

TEST_F(AseHostileGl, RandomlyDamagedFilesLoadBoundedAndDraw) {
    const std::string sources[] = {readText(testsupport::fixturePath("ase/two_face_mesh.ase")),
                                   readText(testsupport::fixturePath("ase/object_light_object.ase"))};
    // The fixed seed makes each round repeatable. The edits take the generator's raw output modulo
    // a count, because the standard distributions may give different values in different
    // libraries.
    std::mt19937 rng(20261214u);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-50, 50, -50, 50, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    for (int round = 0; round < 1500; ++round) {
        // Even rounds damage the first fixture, odd rounds the second, each starting again from
        // the intact text and making 1 to 4 edits on top of each other.
        std::string text = sources[round % 2];
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) text = mutate(text, rng);
        AseScene scene;
        scene.loadSceneFromText(text);
        expectBounded(scene, text, "round " + std::to_string(round));
        scene.draw();
        // Stops at the first bad round and prints its text, so the failure can be replayed without
        // running the earlier rounds.
        if (HasFailure()) {
            ADD_FAILURE() << "damaged text of round " << round << ":\n" << text;
            break;
        }
    }
    glDisable(GL_LIGHT0);
    // A depth of 1 is the stack's starting state, so the draws popped every matrix they pushed,
    // even for damaged transforms.
    EXPECT_EQ(testsupport::stackDepth(GL_MODELVIEW_STACK_DEPTH), 1);
    EXPECT_EQ(testsupport::drainGlErrors(), 0u);
}
