// Creates scenes by exact, case-sensitive type name.
#pragma once

#include <memory>

namespace scenes {

class Scene;

class SceneFactory {
public:
    // Null only when memory for the scene cannot be obtained.
    std::unique_ptr<Scene> createScene(const char* typeName) const;
};

}  // namespace scenes
