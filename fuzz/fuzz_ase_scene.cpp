// ASE scene reader: any text loads into records whose faces either lie in
// the vertex list or are reported as not drawable, and whose per-face lists
// agree in length.
#include "gfx/AseScene.h"
#include "platform/Platform.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The reader names nodes and normals on the debug output; keep it quiet.
    platform::setDebugSink([](const char*) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    gfx::AseScene scene;
    scene.loadSceneFromText(std::string_view(reinterpret_cast<const char*>(data), size));
    for (int i = 0; i < scene.getObjectCount(); ++i) {
        const gfx::AseObject* object = scene.getObject(i);
        if (object == nullptr) std::abort();
        const std::size_t faces = object->faceA.size();
        if (object->faceB.size() != faces || object->faceC.size() != faces) std::abort();
        for (std::size_t f = 0; f < faces; ++f) {
            if (!object->isFaceDrawable(f)) continue;
            const int corners[3] = {object->faceA[f], object->faceB[f], object->faceC[f]};
            for (int c : corners) {
                if (c < 0 || static_cast<std::size_t>(c) >= object->vertices.size()) std::abort();
            }
        }
    }
    for (int i = 0; i < scene.getLightCount(); ++i) {
        if (scene.getLight(i) == nullptr) std::abort();
    }
    if (scene.getObject(scene.getObjectCount()) != nullptr || scene.getObject(-1) != nullptr) std::abort();
    return 0;
}
