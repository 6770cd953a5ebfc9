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

std::unique_ptr<Scene> SceneFactory::createScene(const char* typeName) const {
    // Names in the order they are compared, exactly. Each scene class joins
    // this table as it is built.
    struct Entry {
        const char* name;
        Scene* (*make)();
    };
    static const Entry kTypes[] = {
        {"SceneTest", []() -> Scene* { return new (std::nothrow) SceneTest; }},
        {"Scene01", []() -> Scene* { return new (std::nothrow) Scene01; }},
        {"ScenePlano", []() -> Scene* { return new (std::nothrow) ScenePlano; }},
        {"SceneScroller", []() -> Scene* { return new (std::nothrow) SceneScroller; }},
        {"SceneCredits", []() -> Scene* { return new (std::nothrow) SceneCredits; }},
        {"SceneGreets", []() -> Scene* { return new (std::nothrow) SceneGreets; }},
    };
    if (typeName == nullptr) typeName = "";
    for (const Entry& entry : kTypes) {
        if (std::strcmp(typeName, entry.name) == 0) return std::unique_ptr<Scene>(entry.make());
    }
    // Any other name, the empty one included, yields the test scene, silently.
    return std::unique_ptr<Scene>(new (std::nothrow) SceneTest);
}

}  // namespace scenes
