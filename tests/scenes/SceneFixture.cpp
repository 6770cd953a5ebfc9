/*
 * Builds cue lists, reads back frames and sets up a new Demo for each scene test.
 */
#include "SceneFixture.h"


namespace scenetest {

std::unique_ptr<timeline::EventList> makeEventList(std::initializer_list<std::pair<float, float>> events) {
    auto list = std::make_unique<timeline::EventList>();
    list->setName("cue");
    for (const auto& [start, length] : events) list->addEvent(start, length, 1.0f);
    return list;
}

// This is also the size of the Demo made in SetUp; change the two together.
std::vector<std::uint8_t> readFrame() { return testsupport::readPixels(0, 0, 640, 480); }

void SceneGlTest::SetUp() {
    GlTest::SetUp();
    demo = std::make_unique<timeline::Demo>(640, 480);
    // Relative asset names resolve inside this folder.
    demo->setAssets(testsupport::fixturePath("scenes"), nullptr);
}

void SceneGlTest::TearDown() { GlTest::TearDown(); }

}  // namespace scenetest
