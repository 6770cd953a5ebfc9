#include "platform/Platform.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // No test may open a real message box: without a handler of the test's
    // own, every box takes its default answer silently.
    platform::setHeadlessMessageBoxes(true);
    platform::setMessageBoxHandler([](const char*, const char*, platform::MessageButtons buttons,
                                      platform::MessageIcon) { return platform::defaultAnswer(buttons); });
    return RUN_ALL_TESTS();
}
