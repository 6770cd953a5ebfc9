/*
 * Checks that scenes are made from exact type names and that the table behind this agrees with the
 * classes and the data folder. The first test goes through SceneFactory::createScene with names
 * alone; the second walks the rows of sceneTypes(), makes a scene from each and looks the row up
 * again by its name. Scenes are just constructed and asked for their names here, not initialised
 * or rendered, so plain TEST is enough and no GL fixture is used.
 */
#include "scenes/Scene.h"
#include "scenes/SceneFactory.h"
#include "scenes/ScenePlano.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

TEST(SceneFactoryTest, ExactNamesSelectTheirClassAndOthersFallBack) {
    struct Case {
        const char* name;
        const char* typeName;
    };
    // Matching respects case and blanks: "scene01" and "SceneGreets " with its trailing blank both
    // end up as SceneTest.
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
        // The title is separate from the type name: a new scene has the default title whatever
        // name was asked for.
        EXPECT_EQ(std::string(scene->getTitle()), "Untitled Scene");
    }
}

// The table the factory creates from (and the checker reads): each row makes
// its own class, names only files the bundled production holds, and lists
// every picture ScenePlano loads.
TEST(SceneFactoryTest, TheTableOfTypesMatchesTheClassesAndTheirFiles) {
    for (const scenes::SceneTypeInfo& type : scenes::sceneTypes()) {
        SCOPED_TRACE(type.name);
        // make() hands over a raw pointer; the unique_ptr frees the scene even when an assertion
        // leaves the test early.
        const std::unique_ptr<scenes::Scene> scene(type.make());
        ASSERT_NE(scene, nullptr);
        EXPECT_STREQ(scene->getTypeName(), type.name);
        // Compares addresses, not contents, so two rows sharing a name would fail here: the lookup
        // can return just one of them.
        EXPECT_EQ(scenes::findSceneType(type.name), &type);
        for (const scenes::SceneAssetInfo& asset : type.assets) {
            EXPECT_TRUE(std::filesystem::exists(std::string(MORUN_SOURCE_DIR) + "/data/" + asset.file)) << asset.file;
        }
    }
    EXPECT_STREQ(scenes::fallbackSceneType().name, "SceneTest");
    EXPECT_EQ(scenes::findSceneType("sceneplano"), nullptr);

    const scenes::SceneTypeInfo* plano = scenes::findSceneType("ScenePlano");
    ASSERT_NE(plano, nullptr);
    for (int i = 0; i < scenes::ScenePlano::kTextureCount; ++i) {
        const char* file = scenes::ScenePlano::textureFileName(static_cast<scenes::ScenePlano::Texture>(i));
        int rows = 0;
        // Each match adds 1, so both a missing picture (0) and one listed twice (2) fail the check
        // below. The std::string makes this a comparison of characters rather than of pointers.
        for (const scenes::SceneAssetInfo& asset : plano->assets) rows += std::string(asset.file) == file;
        EXPECT_EQ(rows, 1) << file;
    }
}

}  // namespace
