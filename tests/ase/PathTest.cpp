// Reading single-line shapes as paths, and the point lookup.
#include "gfx/Path.h"

#include "AseTextBuilder.h"
#include "platform/Platform.h"
#include "support/GlTest.h"

#include <gtest/gtest.h>

#include <string>

using gfx::Path;
using gfx::Vec3;
using testsupport::fixturePath;

namespace {

// Loads `text` as the file "track.ase" and returns what went to standard output.
std::string loadCapturing(Path& path, const std::string& text, int* result) {
    // Without a debug sink the reader's messages go to standard output, so the capture has to
    // surround the load. The loader's return value comes back through result, which must not be
    // null.
    testing::internal::CaptureStdout();
    *result = path.loadPathFromText(text, "track.ase");
    return testing::internal::GetCapturedStdout();
}

// The count line is inserted exactly as given, so callers supply its tabs and newline; that lets
// them vary a single character. The declared vertex count is fixed at 2, so knots should hold two
// point lines.
std::string singleLineShape(const std::string& lineCountLine, const std::string& knots) {
    return "\t*SHAPEOBJECT {\n" + lineCountLine + "\t*SHAPE_LINE 0 {\n\t\t*SHAPE_VERTEXCOUNT 2\n" + knots + "\t}\n}\n";
}

const std::string kTwoKnots = "\t\t*SHAPE_VERTEX_KNOT\t0\t1.0\t2.0\t3.0\n\t\t*SHAPE_VERTEX_KNOT\t1\t4.0\t5.0\t6.0\n";

// The -7 and 5 fillers show what getPoint wrote. Expecting -7, -7, -7 therefore states that the
// lookup left the output alone.
void expectPoint(const Path& path, int index, float x, float y, float z) {
    Vec3 out(-7, -7, -7, 5);
    path.getPoint(index, out);
    EXPECT_FLOAT_EQ(out.x, x) << "index " << index;
    EXPECT_FLOAT_EQ(out.y, y) << "index " << index;
    EXPECT_FLOAT_EQ(out.z, z) << "index " << index;
    EXPECT_EQ(out.w, 5.0f) << "getPoint writes x, y, z only";
}

}  // namespace

TEST(Path, ReadsTheFirstTopLevelSingleLineShapeInLineOrder) {
    // The fixture holds a two-line shape, a one-line shape nested in a group,
    // then the one-line "Track" (knot numbers 0 2 1 4 3), then another.
    Path path;
    testing::internal::CaptureStdout();
    EXPECT_EQ(path.loadPath(fixturePath("ase/path_five_points.ase").c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(path.getPointCount(), 5);
    expectPoint(path, 0, 1, 2, 3);
    expectPoint(path, 1, 4, 5, 6);
    // This point's knot number is 1, yet it is found at index 2: the position in the file decides,
    // not the number.
    expectPoint(path, 2, 7, 8, 9);
    expectPoint(path, 3, 10, 11, 12);
    expectPoint(path, 4, 13, 14, 15);
}

TEST(Path, LookupAtTheEdges) {
    Path path;
    testing::internal::CaptureStdout();
    path.loadPath(fixturePath("ase/path_five_points.ase").c_str());
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(path.getPointCount(), 5);
    // Past the end gives the last point; a negative index leaves the output.
    expectPoint(path, 5, 13, 14, 15);
    expectPoint(path, 9, 13, 14, 15);
    // The largest int must be limited to the last point before it is used as an index.
    expectPoint(path, 2147483647, 13, 14, 15);
    expectPoint(path, -1, -7, -7, -7);
    // The smallest int is written as a subtraction because 2147483648 does not fit an int, so
    // negating it would not give an int constant.
    expectPoint(path, -2147483647 - 1, -7, -7, -7);

    Vec3 marked(0, 0, 0, 1);
    // Overwriting the coordinates must leave this flag as the caller set it.
    marked.normalised = 1;
    path.getPoint(0, marked);
    EXPECT_EQ(marked.normalised, 1);
}

TEST(Path, HeaderAndLineCountRules) {
    struct Case {
        const char* name;
        std::string text;
        int result;
        const char* message;  // "" when nothing is printed
    };
    const std::string header = "*3DSMAX_ASCIIEXPORT\t200\n";
    const std::string single = singleLineShape("\t*SHAPE_LINECOUNT 1\n", kTwoKnots);
    const char* notAse = "Path::loadPath - track.ase is not a valid ASE file\n";
    const char* notFound = "Path::loadPath - track.ase not a path found ??\n";
    // The count line has to match exactly: one leading tab, one space, the 1 and then the line
    // end. A second tab, as in a nested shape, or a trailing blank makes the reader pass over it
    // and end with "not a path found".
    const Case cases[] = {
        {"LF", header + single, 0, ""},
        {"CR LF", asetest::withCrLf(header + single), 0, ""},
        {"other version", "*3DSMAX_ASCIIEXPORT\t201\n" + single, -1, notAse},
        {"spaces for the tab", "*3DSMAX_ASCIIEXPORT 200\n" + single, -1, notAse},
        {"header not first", "\n" + header + single, -1, notAse},
        {"empty file", "", -1, notAse},
        {"two lines", header + singleLineShape("\t*SHAPE_LINECOUNT 2\n", kTwoKnots), -1, notFound},
        {"nested in a group", header + singleLineShape("\t\t*SHAPE_LINECOUNT 1\n", kTwoKnots), -1, notFound},
        {"tab before the count", header + singleLineShape("\t*SHAPE_LINECOUNT\t1\n", kTwoKnots), -1, notFound},
        {"blank after the count", header + singleLineShape("\t*SHAPE_LINECOUNT 1 \n", kTwoKnots), -1, notFound},
        {"count line last, no line end", header + "\t*SHAPE_LINECOUNT 1", -1, notFound},
        {"header only", header, -1, notFound},
    };
    for (const Case& c : cases) {
        Path path;
        int result = 0;
        EXPECT_EQ(loadCapturing(path, c.text, &result), c.message) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        // A successful load holds the two knots, and a failed one leaves the new path empty.
        EXPECT_EQ(path.getPointCount(), c.result == 0 ? 2 : 0) << c.name;
    }
}

TEST(Path, CountLineAndPointLinesAsTheyCome) {
    struct Case {
        const char* name;
        std::string afterCountLine;
        int count;
        float lastX;
    };
    // The text stops right after the line that opens the shape's line block, so the first line of
    // each case is the one read for the vertex count.
    const std::string header = "*3DSMAX_ASCIIEXPORT\t200\n\t*SHAPE_LINECOUNT 1\n\t*SHAPE_LINE 0 {\n";
    // The count is limited to the lines that remain. A declared 1000000000 with two lines left
    // gives 2 points, and 99999999999 with one line left gives 1.
    const Case cases[] = {
        // Any keyword is accepted on a point line, and the index is ignored.
        {"odd keywords", "\t\t*N 2\n\t\tKNOT 7 1 2 3\n\t\t*SHAPE_VERTEX_INTERP 7 4 5 6\n\t}\n", 2, 4},
        {"no number on the count line", "\t\t*SHAPE_VERTEXCOUNT\n\t\tKNOT 0 1 2 3\n", 0, 0},
        {"negative count", "\t\t*SHAPE_VERTEXCOUNT -3\n\t\tKNOT 0 1 2 3\n", 0, 0},
        // More points than lines: only as many as there are lines left.
        {"count past the lines", "\t\t*SHAPE_VERTEXCOUNT 1000000000\n\t\tKNOT 0 1 2 3\n\t\tKNOT 1 4 5 6\n", 2, 4},
        {"count past the int range", "\t\t*SHAPE_VERTEXCOUNT 99999999999\n\t\tKNOT 0 1 2 3\n", 1, 1},
        // A point line that does not scan fully keeps 0 for what is missing.
        {"short point line", "\t\t*SHAPE_VERTEXCOUNT 1\n\t\tKNOT 0\n\t}\n", 1, 0},
    };
    for (const Case& c : cases) {
        Path path;
        int result = -1;
        // Once the single-line shape is found the load succeeds silently, even when the count
        // comes out as 0.
        EXPECT_EQ(loadCapturing(path, header + c.afterCountLine, &result), "") << c.name;
        EXPECT_EQ(result, 0) << c.name;
        EXPECT_EQ(path.getPointCount(), c.count) << c.name;
        Vec3 last(-7, -7, -7, 1);
        // The index is one past the last point, so the lookup falls back to the last one. With no
        // points there is nothing to fall back to and the -7 stays.
        path.getPoint(c.count, last);
        EXPECT_FLOAT_EQ(last.x, c.count == 0 ? -7.0f : c.lastX) << c.name;
    }
}

TEST(Path, FailedLoadsChangeNothing) {
    Path fresh;
    int result = 0;
    EXPECT_EQ(loadCapturing(fresh, "not an export\n", &result),
              "Path::loadPath - track.ase is not a valid ASE file\n");
    // The variable started at 0, so the -1 must come from the loader.
    EXPECT_EQ(result, -1);
    EXPECT_EQ(fresh.getPointCount(), 0);
    // An empty path has no last point to give, so index 0 and any index past it leave the output
    // untouched.
    expectPoint(fresh, 0, -7, -7, -7);
    expectPoint(fresh, 1, -7, -7, -7);

    const std::string missing = fixturePath("ase/no_such_path.ase");
    testing::internal::CaptureStdout();
    EXPECT_EQ(fresh.loadPath(missing.c_str()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Path::loadPath - can't open " + missing + "\n");

    // A null name returns 0 at once, silently.
    testing::internal::CaptureStdout();
    // A return of 0 does not prove that points were loaded; callers that may pass null have to
    // look at the point count as well.
    EXPECT_EQ(fresh.loadPath(nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(fresh.getPointCount(), 0);

    // A path that holds points keeps them through failed loads and a null name.
    Path loaded;
    testing::internal::CaptureStdout();
    loaded.loadPath(fixturePath("ase/path_five_points.ase").c_str());
    loaded.loadPath(missing.c_str());
    loaded.loadPath(nullptr);
    // This text passes the header check and fails only at the search for a shape, so the old
    // points must survive until a shape has actually been found.
    loaded.loadPathFromText("*3DSMAX_ASCIIEXPORT\t200\n", "empty.ase");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(loaded.getPointCount(), 5);
    expectPoint(loaded, 0, 1, 2, 3);
}

// A harness that silences the debug output (the fuzz targets) silences the
// reader's lines too: they go to the installed sink, not to standard output.
TEST(Path, FailureLinesGoToTheDebugSinkWhileOneIsInstalled) {
    std::string sunk;
    // The sink holds a reference to the local string, so it must be removed before the test ends.
    // The checks wait until after the removal for the same reason: none of them can leave it
    // installed.
    platform::setDebugSink([&sunk](const char* text) { sunk += text; });
    const std::string missing = fixturePath("ase/no_such_path.ase");
    Path path;
    testing::internal::CaptureStdout();
    path.loadPath(missing.c_str());
    path.loadPathFromText("not an export\n", "track.ase");
    const std::string printed = testing::internal::GetCapturedStdout();
    platform::setDebugSink(nullptr);
    // Both failures must reach the sink alone, not the sink and standard output together.
    EXPECT_EQ(printed, "");
    EXPECT_EQ(sunk, "Path::loadPath - can't open " + missing +
                        "\nPath::loadPath - track.ase is not a valid ASE file\n");
}

TEST(Path, ReloadingReplacesThePoints) {
    Path path;
    testing::internal::CaptureStdout();
    path.loadPath(fixturePath("ase/path_five_points.ase").c_str());
    path.loadPathFromText("*3DSMAX_ASCIIEXPORT\t200\n" + singleLineShape("\t*SHAPE_LINECOUNT 1\n", kTwoKnots), "two.ase");
    testing::internal::GetCapturedStdout();
    // The old five points are gone: appending would have given 7.
    ASSERT_EQ(path.getPointCount(), 2);
    // Index 7 is past the end, so it gives the last of the two new points.
    expectPoint(path, 7, 4, 5, 6);
}
