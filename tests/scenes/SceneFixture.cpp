#include "SceneFixture.h"

#include "gfx/Random.h"
#include "platform/Platform.h"
#include "scenes/SceneScroller.h"
#include "scenes/SceneTest.h"

namespace scenetest {

std::unique_ptr<timeline::EventList> makeEventList(std::initializer_list<std::pair<float, float>> events) {
    auto list = std::make_unique<timeline::EventList>();
    list->setName("cue");
    for (const auto& [start, length] : events) list->addEvent(start, length, 1.0f);
    return list;
}

std::vector<std::uint8_t> readFrame() { return testsupport::readPixels(0, 0, 640, 480); }

void SceneGlTest::SetUp() {
    GlTest::SetUp();
    demo = std::make_unique<timeline::Demo>(640, 480);
    savedDemo_ = theDemo;
    theDemo = demo.get();
    savedDataDir_ = platform::dataDir();
    platform::setDataDir(testsupport::fixturePath("scenes").c_str());
    savedRandomState_ = gfx::randomState();
    scenes::SceneScroller::resetSharedValues();
    scenes::SceneTest::resetFirstRender();
}

void SceneGlTest::TearDown() {
    scenes::SceneScroller::resetSharedValues();
    scenes::SceneTest::resetFirstRender();
    gfx::setRandomState(savedRandomState_);
    platform::setDataDir(savedDataDir_.c_str());
    theDemo = savedDemo_;
    GlTest::TearDown();
}

}  // namespace scenetest
