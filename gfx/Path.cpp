#include "gfx/Path.h"

#include "gfx/AseLineReader.h"
#include "platform/Platform.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

namespace gfx {
namespace {

// A 256-byte line buffer read with a limit of 255: at most 254 characters of
// a line per read, line end included.
constexpr int kLineBufferSize = 256;
constexpr int kReadLimit = 255;
constexpr int kTokenSize = 256;
#define PATH_TOKEN "%255s"

constexpr const char* kHeaderLine = "*3DSMAX_ASCIIEXPORT\t200\n";
constexpr const char* kSingleLineShapeLine = "\t*SHAPE_LINECOUNT 1\n";

constexpr const char* kCantOpenMessage = "Path::loadPath - can't open %s\n";
constexpr const char* kNotAseMessage = "Path::loadPath - %s is not a valid ASE file\n";
constexpr const char* kNoPathMessage = "Path::loadPath - %s not a path found ??\n";

// One failure line: on the readers' output (standard output, or the debug
// sink while one is installed), or into `failure` without its line end.
void report(std::string* failure, const char* format, const char* fileName) {
    const int length = std::snprintf(nullptr, 0, format, fileName);
    if (length < 0) return;
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, format, fileName);
    if (failure == nullptr) {
        platform::readerOutput(text.c_str());
        return;
    }
    *failure = text;
    while (!failure->empty() && failure->back() == '\n') failure->pop_back();
}

}  // namespace

int Path::loadPath(const char* fileName) {
    if (fileName == nullptr) return 0;
    return loadPath(AseLineReader::readTextFile(fileName), fileName);
}

int Path::loadPath(const TextFile& file, const char* fileName) {
    if (fileName == nullptr) return 0;
    if (!file.readable) {
        report(nullptr, kCantOpenMessage, fileName);
        return -1;
    }
    return loadPathFromText(file.bytes, fileName);
}

int Path::loadPathFromText(std::string_view text, const char* fileName, std::string* failure) {
    if (fileName == nullptr) fileName = "";
    AseLineReader in(text);
    char line[kLineBufferSize] = "";
    char key[kTokenSize];

    in.read(line, kReadLimit);
    if (std::strcmp(line, kHeaderLine) != 0) {
        report(failure, kNotAseMessage, fileName);
        return -1;
    }

    line[0] = '\0';
    while (std::strcmp(line, kSingleLineShapeLine) != 0) {
        if (in.atEnd()) {
            report(failure, kNoPathMessage, fileName);
            return -1;
        }
        in.read(line, kReadLimit);
    }

    in.read(line, kReadLimit);  // the opening line of the shape's line block
    in.read(line, kReadLimit);
    // "%s %d" with the number held to the int range; a count line without
    // a number gives an empty path.
    int consumed = 0;
    long fileCount = 0;
    if (std::sscanf(line, PATH_TOKEN "%n", key, &consumed) == 1) fileCount = std::strtol(line + consumed, nullptr, 10);
    // A count sizes the points only as far as the lines left can back it.
    const std::size_t count =
        fileCount > 0 ? std::min(static_cast<std::size_t>(std::min<long>(fileCount, INT_MAX)), in.linesLeft()) : 0;

    std::vector<Point> points(count);
    for (Point& p : points) {
        in.read(line, kReadLimit);
        int index = 0;
        // A point line that does not scan fully keeps 0 for what is missing.
        std::sscanf(line, PATH_TOKEN " %d %f %f %f", key, &index, &p.x, &p.y, &p.z);
    }
    in.read(line, kReadLimit);  // the closing line of the shape's line block
    points_.swap(points);
    return 0;
}

void Path::getPoint(int index, Vec3& out) const {
    if (index < 0 || points_.empty()) return;
    const std::size_t i = std::min(static_cast<std::size_t>(index), points_.size() - 1);
    out.x = points_[i].x;
    out.y = points_[i].y;
    out.z = points_[i].z;
}

}  // namespace gfx
