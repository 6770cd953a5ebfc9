// A test fixture for the real message-box path with only the window system's
// box replaced: the test says what the viewer did (pressed a button, closed
// the box, or no box could be shown) and sees which boxes were asked for.
#pragma once

#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport {

class WindowSystemBoxTest : public ::testing::Test {
protected:
    struct Asked {
        std::string caption;
        std::string text;
        platform::MessageButtons buttons;
    };

    void SetUp() override {
        platform::setMessageBoxHandler(nullptr);
        platform::setHeadlessMessageBoxes(false);
        platform::setBoxFunction(
            [this](const char* caption, const char* text, platform::MessageButtons buttons, platform::MessageIcon) {
                asked.push_back({caption, text, buttons});
                return result;
            });
    }
    void TearDown() override {
        // Back to what the test programs' main installs: no real box, ever.
        platform::setBoxFunction(nullptr);
        platform::setHeadlessMessageBoxes(true);
        platform::setMessageBoxHandler([](const char*, const char*, platform::MessageButtons buttons,
                                          platform::MessageIcon) { return platform::defaultAnswer(buttons); });
    }

    std::vector<Asked> asked;
    platform::BoxResult result;  // what every box gives back
};

}  // namespace testsupport
