/*
 * Opens hidden GL windows and checks how a fullscreen request ends when its question is dismissed,
 * and when a window counts as open. In the fullscreen test the message boxes are scripted:
 * `result` is the reply given, and `asked` collects the boxes shown, so nobody has to answer. Both
 * tests compare the object's own isOpen() with the program-wide hasGlWindow(), which must agree.
 */
#include "app/GlWindow.h"

#include "platform/Platform.h"
#include "platform/System.h"
#include "support/WindowSystemBox.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using platform::BoxOutcome;
using platform::MessageAnswer;
using platform::MessageButtons;

class FullscreenQuestion : public testsupport::WindowSystemBoxTest {
protected:
    void SetUp() override {
        WindowSystemBoxTest::SetUp();
        // Set before the video subsystem starts, because SDL picks its driver during that call.
        platform::setEnv("SDL_VIDEODRIVER", platform::hiddenGlVideoDriver(), false);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // The question is asked only on a display without a 640 x 480 mode.
        for (int i = 0; i < SDL_GetNumDisplayModes(0); ++i) {
            SDL_DisplayMode mode;
            // The return code is tested first, as `mode` is uninitialised when the query fails.
            if (SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w == kWidth && mode.h == kHeight)
                GTEST_SKIP() << "this display has a 640 x 480 mode";
        }
    }
    void TearDown() override {
        // Also runs after a skip in SetUp, so the subsystem's reference count stays balanced.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        WindowSystemBoxTest::TearDown();
    }
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;
};

TEST_F(FullscreenQuestion, AClosedQuestionIsNoAndTheProgramCloses) {
    // Must precede the constructor, which asks the question itself.
    result = {BoxOutcome::Closed, MessageAnswer::Ok};
    app::WindowSettings settings;
    settings.hidden = true;
    settings.fullscreen = true;
    const app::GlWindow window(kWidth, kHeight, settings);
    EXPECT_FALSE(window.isOpen());
    EXPECT_FALSE(app::hasGlWindow());
    // Stops the test here on a wrong count, before asked[1] could be read out of range.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].buttons, MessageButtons::YesNo);
    EXPECT_NE(asked[0].text.find("Use Windowed Mode Instead?"), std::string::npos);
    EXPECT_EQ(asked[1].caption, "ERROR");
    EXPECT_EQ(asked[1].text, "Program Will Now Close.");
    EXPECT_EQ(asked[1].buttons, MessageButtons::Ok);
}

// The window object owns the one window: open while it lives, its drawable
// the size asked for (again after a reopen), closed when it is closed or
// goes out of scope.
TEST(GlWindowObject, IsOpenWhileItLivesAtTheSizeAskedFor) {
    platform::setEnv("SDL_VIDEODRIVER", platform::hiddenGlVideoDriver(), false);
    const app::WindowSettings settings = app::hiddenWindowSettings();
    int width = 0, height = 0;
    {
        app::GlWindow window(320, 240, settings);
        ASSERT_TRUE(window.isOpen());
        EXPECT_TRUE(app::hasGlWindow());
        EXPECT_NE(SDL_GL_GetCurrentContext(), nullptr);
        app::glDrawableSize(width, height);
        EXPECT_EQ(width, 320);
        EXPECT_EQ(height, 240);
        ASSERT_TRUE(window.reopen(200, 150));
        app::glDrawableSize(width, height);
        EXPECT_EQ(width, 200);
        EXPECT_EQ(height, 150);
        window.close();
        EXPECT_FALSE(window.isOpen());
        EXPECT_FALSE(app::hasGlWindow());
    }
    {
        const app::GlWindow window(64, 48, settings);
        EXPECT_TRUE(app::hasGlWindow());
    }
    EXPECT_FALSE(app::hasGlWindow());
    app::glDrawableSize(width, height);
    // `width` still held 200 from the reopened window, so 0 proves the call writes its output even
    // without a window.
    EXPECT_EQ(width, 0);
}

}  // namespace
