// ASE path reader: any text gives a path or a refusal; every index, in range
// or not, reads without leaving the point list.
#include "gfx/Path.h"
#include "platform/Platform.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Refusals are one line each on the readers' output; send them nowhere.
    platform::setDebugSink([](const char*) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    gfx::Path path;
    path.loadPathFromText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.ase");
    const int count = path.getPointCount();
    gfx::Vec3 point;
    const int indices[] = {-1, 0, count / 2, count - 1, count, count + 1, INT_MAX, INT_MIN};
    for (int index : indices) path.getPoint(index, point);
    return 0;
}
