// A polyline of 3D points read from an ASE text holding a shape made of a
// single line: the first top-level shape whose "\t*SHAPE_LINECOUNT 1" line
// the file holds. Points keep the file's own coordinates and line order.
// Scenes step an index through the points to move a camera.
#pragma once

#include "gfx/Vec3.h"

#include <string>
#include <string_view>
#include <vector>

namespace gfx {

struct TextFile;

class Path {
public:
    // Loads the path of the named file, replacing any earlier points.
    // Returns 0 on success (and at once, changing nothing, for a null name),
    // -1 on failure with one line on standard output and the path unchanged.
    int loadPath(const char* fileName);
    // The same from a file already read (AseLineReader::readTextFile) under
    // the name `fileName`.
    int loadPath(const TextFile& file, const char* fileName);
    // The same reading over bytes in memory; `fileName` only names the text
    // in the failure messages. With `failure` given, the failure line goes
    // there (without its line end) instead of to standard output.
    int loadPathFromText(std::string_view text, const char* fileName, std::string* failure = nullptr);

    int getPointCount() const { return static_cast<int>(points_.size()); }
    // Writes x, y, z of point `index` into `out` (no other member). An index
    // past the end gives the last point; a negative index or an empty path
    // leaves `out` unchanged.
    void getPoint(int index, Vec3& out) const;

private:
    struct Point {
        float x = 0.0f, y = 0.0f, z = 0.0f;
    };
    std::vector<Point> points_;
};

}  // namespace gfx
