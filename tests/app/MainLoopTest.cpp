// The live loop's test hooks come in through its settings; the program's
// entry makes them from its environment's two texts.
#include "app/MainLoop.h"

#include <gtest/gtest.h>

namespace {

TEST(LoopTestHooks, TheTwoTextsGiveTheResizeAndTheScreenshot) {
    struct Case {
        const char* resize;
        const char* screenshot;
        int width, height;
        const char* file;
    };
    const Case cases[] = {
        {nullptr, nullptr, 0, 0, ""},  // neither set: no hook
        {"800x600", nullptr, 800, 600, ""},
        {nullptr, "shot.png", 0, 0, "shot.png"},
        {"1280x960", "/tmp/a b.png", 1280, 960, "/tmp/a b.png"},
        {"wide", "x.png", 0, 0, "x.png"},  // not a size: no resize
        {"640", nullptr, 0, 0, ""},
    };
    for (const Case& c : cases) {
        const app::LoopTestHooks hooks = app::loopTestHooks(c.resize, c.screenshot);
        EXPECT_EQ(hooks.resizeWidth, c.width) << (c.resize ? c.resize : "null");
        EXPECT_EQ(hooks.resizeHeight, c.height) << (c.resize ? c.resize : "null");
        EXPECT_EQ(hooks.screenshot, c.file);
    }
}

}  // namespace
