#include "app/App.h"
#include "app/MainLoop.h"
#include "platform/System.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {
// The program-level tests' hooks into the live loop: the only settings read
// from the environment, here once.
constexpr const char* kResizeHook = "MORUN_TEST_RESIZE";
constexpr const char* kScreenshotHook = "MORUN_TEST_SCREENSHOT";
}  // namespace

int main(int argc, char** argv) {
    // File names among the arguments reach the program as UTF-8 on every system.
    std::vector<std::string> args = platform::utf8Arguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    const app::LoopTestHooks hooks = app::loopTestHooks(std::getenv(kResizeHook), std::getenv(kScreenshotHook));
    return app::run(static_cast<int>(args.size()), pointers.data(), hooks);
}
