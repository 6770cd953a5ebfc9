// Creates scenes by exact, case-sensitive type name.
//
// The table of scene types below is the one place that says, for each type,
// which files its init loads and what the picture lacks when one of them is
// missing, whether it draws its effects or reads them as cues, and whether it
// draws with a render texture: the factory creates from it and the
// production checker reads it.
#pragma once

#include <memory>
#include <span>

namespace scenes {

class Scene;

enum class AssetKind {
    Tga,       // a picture (gfx/Tga)
    AseScene,  // objects and lights (gfx/AseScene); at least one object expected
    AsePath,   // a single-line shape used as a camera track (gfx/Path)
};

struct SceneAssetInfo {
    AssetKind kind;
    const char* file;     // in the production's folder
    bool shown;           // false: loaded only, nothing on screen depends on it
    const char* instead;  // what the scene draws when the file is missing or refused
};

// A fixed time of the production that a type's drawing follows, whenever its
// scene runs: a scene whose window leaves it out shows nothing of what
// happens there.
struct PinnedTime {
    double seconds;    // t
    const char* what;  // "scrolls from": "<type> scrolls from 49.765 s"
};

struct SceneTypeInfo {
    const char* name;  // the script's type name, compared exactly
    Scene* (*make)();  // a new scene of the type, or null without memory
    std::span<const SceneAssetInfo> assets;  // in the order init loads them
    bool drawsEffects;  // renders its effects whose event list is on
    // The first cueCount effects are read as cues (their event lists only);
    // cues[i] says what cue i does.
    std::span<const char* const> cues;
    bool drawsRenderTexture0;  // draws with the render texture of id 0
    // Times of the production the drawing runs at, not relative to the
    // scene's start (none for types whose drawing follows any start).
    std::span<const PinnedTime> pinned;
};

// Every type, in the order the factory compares the names.
std::span<const SceneTypeInfo> sceneTypes();
// The type a script name selects, or null when it selects none.
const SceneTypeInfo* findSceneType(const char* typeName);
// The type made for a name that selects none (SceneTest).
const SceneTypeInfo& fallbackSceneType();

class SceneFactory {
public:
    // Null only when memory for the scene cannot be obtained.
    std::unique_ptr<Scene> createScene(const char* typeName) const;
};

}  // namespace scenes
