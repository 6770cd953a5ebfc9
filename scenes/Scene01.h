// The plain scene: runs its effects, in list order, while their events last.
#pragma once

#include "scenes/Scene.h"

namespace scenes {

class Scene01 : public Scene {
public:
    void draw(float t) override { renderActiveEffects(t); }
    void followCues(float t) override { followEffectCues(t); }
    bool copiesFrame(float t) const override { return effectCopiesFrame(t); }
    void init() override { initEffects(); }
    const char* getTypeName() const override { return "Scene01"; }
};

}  // namespace scenes
