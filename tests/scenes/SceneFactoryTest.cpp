#include "scenes/Scene.h"
#include "scenes/SceneFactory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SceneFactoryTest, ExactNamesSelectTheirClassAndOthersFallBack) {
    struct Case {
        const char* name;
        const char* typeName;
    };
    const Case cases[] = {
        {"SceneTest", "SceneTest"},
        {"Scene01", "Scene01"},
        {"SceneScroller", "SceneScroller"},
        {"SceneCredits", "SceneCredits"},
        {"SceneGreets", "SceneGreets"},
        {"scenescroller", "SceneTest"},
        {"scene01", "SceneTest"},
        {"SceneGreets ", "SceneTest"},
        {"", "SceneTest"},
    };
    const scenes::SceneFactory factory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto scene = factory.createScene(c.name);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(std::string(scene->getTypeName()), c.typeName);
        EXPECT_EQ(std::string(scene->getTitle()), "Untitled Scene");
    }
}

}  // namespace
