/*
 * Keeps the scene types in constant tables and creates scenes from them. Each kTypes row ties a
 * name to an instantiation of make and to spans over the asset, cue and time tables above it;
 * spans do not own their elements, so those tables must keep static storage. createScene looks the
 * name up with findSceneType, takes the fallback row when nothing matches, and calls that row's
 * make.
 */
#include "scenes/SceneFactory.h"

#include "scenes/Scene01.h"
#include "scenes/SceneCredits.h"
#include "scenes/SceneGreets.h"
#include "scenes/ScenePlano.h"
#include "scenes/SceneScroller.h"
#include "scenes/SceneTest.h"

#include <cstring>
#include <new>

namespace scenes {
namespace {

template <typename T>
Scene* make() {
    // The nothrow form turns a failed allocation into null, which createScene passes on as an
    // empty pointer. The caller owns the raw result.
    return new (std::nothrow) T;
}

using Plano = ScenePlano;
// No range check here, unlike ScenePlano::textureFileName: pass only enumerators that index a
// file.
constexpr const char* texture(Plano::Texture which) { return Plano::kTextureFiles[static_cast<int>(which)]; }
constexpr const char* kPlanoOverlay = "its overlay picture is drawn as a plain quad";
constexpr const char* kUnused = "nothing on screen uses it";

// Rows follow the load order of ScenePlano::init: the object scene, the textures, then the three
// paths. A new load there needs its row at the same place here.
const SceneAssetInfo kPlanoAssets[] = {
    {AssetKind::AseScene, Plano::kObjectSceneFile, true, "no flying copies are drawn"},
    {AssetKind::Tga, texture(Plano::Texture::Particle), true, "the particles and rotating squares are drawn untextured"},
    {AssetKind::Tga, texture(Plano::Texture::Light), true, "the light ribbon and the late overlay picture are drawn untextured"},
    {AssetKind::Tga, texture(Plano::Texture::Layer0), true, kPlanoOverlay},
    {AssetKind::Tga, texture(Plano::Texture::Layer1), false, kUnused},
    {AssetKind::Tga, texture(Plano::Texture::Layer2), true, kPlanoOverlay},
    {AssetKind::Tga, texture(Plano::Texture::Layer3), true, kPlanoOverlay},
    {AssetKind::Tga, texture(Plano::Texture::Layer4), true, kPlanoOverlay},
    {AssetKind::Tga, texture(Plano::Texture::Layer5), true, kPlanoOverlay},
    {AssetKind::Tga, texture(Plano::Texture::Sun), true, kPlanoOverlay},
    {AssetKind::Tga, texture(Plano::Texture::Trace), true, kPlanoOverlay},
    {AssetKind::Tga, texture(Plano::Texture::SecondNurom), false, kUnused},
    {AssetKind::Tga, texture(Plano::Texture::Morun), false, kUnused},
    {AssetKind::Tga, texture(Plano::Texture::Year), true, kPlanoOverlay},
    {AssetKind::AsePath, Plano::kCameraPathAFile, true,
     "the camera waits at a fixed eye point before 49 s and from 135.151 s"},
    {AssetKind::AsePath, Plano::kCameraPathBFile, true, "the camera waits at a fixed eye point from 49 s to 135.151 s"},
    {AssetKind::AsePath, Plano::kLookPathFile, false, kUnused},
};
// Catches a changed texture count only; a swapped, repeated or wrong row still compiles.
static_assert(Plano::kTextureCount == 13, "every ScenePlano texture has its row above");

const SceneAssetInfo kScrollerAssets[] = {
    {AssetKind::Tga, SceneScroller::kImageName, true, "the scroller shows no picture, only its axes"},
};
const SceneAssetInfo kTestAssets[] = {
    {AssetKind::AseScene, SceneTest::kModelName, true, "the cube spins without the model and its lights"},
};

// The position is the cue number ScenePlano passes to cueActive: 0 kicks the roll and steps the
// picture, 1 flashes, 2 resets the zoom.
const char* const kPlanoCues[] = {
    "kicks the camera roll and steps the overlay picture",
    "flashes the overlay picture",
    "resets the zoom",
};
const char* const kScrollerCues[] = {"lights the picture up"};

// Uses the constants that render compares t with, so moving a threshold moves its entry too.
const PinnedTime kPlanoTimes[] = {
    {Plano::kRibbonGrowFrom, "grows its light ribbon from"},
    {Plano::kCameraPathBFrom, "moves its camera onto its second path at"},
    {Plano::kYearPictureFrom, "shows its year picture from"},
};
const PinnedTime kScrollerTimes[] = {{SceneScroller::kStartTime, "scrolls from"}};

// Names in the order they are compared, exactly.
const SceneTypeInfo kTypes[] = {
    {"SceneTest", &make<SceneTest>, kTestAssets, true, {}, true, {}},
    {"Scene01", &make<Scene01>, {}, true, {}, false, {}},
    {"ScenePlano", &make<ScenePlano>, kPlanoAssets, false, kPlanoCues, false, kPlanoTimes},
    {"SceneScroller", &make<SceneScroller>, kScrollerAssets, false, kScrollerCues, false, kScrollerTimes},
    {"SceneCredits", &make<SceneCredits>, {}, false, {}, false, {}},
    {"SceneGreets", &make<SceneGreets>, {}, false, {}, false, {}},
};

}  // namespace

std::span<const SceneTypeInfo> sceneTypes() { return kTypes; }

const SceneTypeInfo* findSceneType(const char* typeName) {
    // strcmp must not be given a null pointer.
    if (typeName == nullptr) typeName = "";
    for (const SceneTypeInfo& type : kTypes) {
        if (std::strcmp(typeName, type.name) == 0) return &type;
    }
    return nullptr;
}

// Depends on SceneTest staying the first row of kTypes.
const SceneTypeInfo& fallbackSceneType() { return kTypes[0]; }

std::unique_ptr<Scene> SceneFactory::createScene(const char* typeName) const {
    // Any other name, the empty one included, yields the test scene, silently.
    const SceneTypeInfo* type = findSceneType(typeName);
    // For example, "scene01" differs in case from "Scene01", so it matches no row and row 0 makes
    // a SceneTest.
    return std::unique_ptr<Scene>((type != nullptr ? *type : fallbackSceneType()).make());
}

}  // namespace scenes
