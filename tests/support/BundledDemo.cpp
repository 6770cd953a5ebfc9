/*
 * Gives tests a timeline whose asset folder is fixed at compile time through MORUN_SOURCE_DIR, and
 * runs a script loader on it with a progress callback that does nothing.
 */
#include "support/BundledDemo.h"

#include "timeline/ScriptLoader.h"

namespace testsupport {

std::unique_ptr<timeline::Demo> bundledDemo() {
    auto demo = std::make_unique<timeline::Demo>(timeline::Demo::kDefaultWidth, timeline::Demo::kDefaultHeight);
    demo->setAssets(std::string(MORUN_SOURCE_DIR) + "/data", nullptr);
    return demo;
}

int loadScript(timeline::Demo& demo, const std::string& path) {
    timeline::ScriptLoader loader;
    loader.setDemo(&demo);
    loader.setFileName(path.c_str());
    loader.setProgress([](float) {});
    return loader.load();
}

}  // namespace testsupport
