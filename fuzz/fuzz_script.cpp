// Script loader and production checker: any bytes as data/script.xml load
// into a Demo (or are refused) and are checked, without touching memory
// outside them. The progress callback does
// nothing, so no loading bar is drawn.
//
// GL: the target runs with no GL context at all. Scene and effect init run
// as they would in the program; their GL calls go to the GL dispatch
// library's no-context table, which does nothing, and a GL query reads 0, so
// sizes checked against the GL's limits (render textures) are refused. This
// keeps every scene and effect type the factories know in reach of the
// fuzzer without a display, and keeps each run fast. What the GL would then
// do with the values is left to the GL tests.
//
// The data folder points at an empty temporary folder, so scenes that load
// pictures, models or paths in init find none and take their fallback.
#include "platform/Platform.h"
#include "platform/System.h"
#include "timeline/Checker.h"
#include "timeline/Demo.h"
#include "timeline/ScriptLoader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {
std::string gScriptPath;
std::string gDataDir;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/morun_fuzz_script_XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) std::abort();
    gDataDir = folder;
    gScriptPath = gDataDir + "/script.xml";
    platform::setDebugSink([](const char*) {});
    platform::setHeadlessMessageBoxes(true);
    platform::setMessageBoxHandler([](const char*, const char*, platform::MessageButtons buttons,
                                      platform::MessageIcon) { return platform::defaultAnswer(buttons); });
    platform::setPausesEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = platform::openFile(gScriptPath, "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);

    // A fresh Demo per input: its scenes and effects draw through it.
    timeline::Demo demo(timeline::Demo::kDefaultWidth, timeline::Demo::kDefaultHeight);
    demo.setAssets(gDataDir, nullptr);
    {
        timeline::ScriptLoader loader;
        loader.setDemo(&demo);
        loader.setProgress([](float) {});
        loader.setFileName(gScriptPath.c_str());
        loader.load();
    }
    if (demo.getEventListCount() > demo.getEventListCapacity()) std::abort();
    if (demo.getSceneCount() > demo.getSceneCapacity()) std::abort();
    // The checker reads the same script (and finds no assets in the folder).
    timeline::checkProduction(gDataDir);
    return 0;
}
