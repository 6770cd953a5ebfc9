/*
 * Keeps a scene's name and its list of effect pointers, and runs init, drawing and cue queries
 * over that list. The capacity starts at 0, so setEffectCapacity has to come before addEffect, and
 * calling it again empties the list. effectCount_ never exceeds the pointers held, which lets the
 * loops index without checks.
 */
#include "scenes/Scene.h"

#include "effects/Effect.h"
#include "render/EventSource.h"

#include <algorithm>
#include <cstring>

namespace scenes {

void Scene::setName(const char* text) {
    if (text == nullptr) text = "";
    std::strncpy(name_, text, kNameCapacity - 1);
    // strncpy writes no terminator when text has 255 characters or more.
    name_[kNameCapacity - 1] = '\0';
}

void Scene::setEffectCapacity(int n) {
    // The array grows as effects are added, never past the declared capacity,
    // so an absurd declared number costs nothing.
    effectCapacity_ = std::max(n, 0);
    effectCount_ = 0;
    effects_.clear();
}

int Scene::addEffect(effects::Effect* effect) {
    if (effect == nullptr || effectCount_ >= effectCapacity_) return -1;
    // Drops pointers left beyond a lowered count, so the new one lands at index effectCount_: with
    // 5 held and a count of 3, it becomes index 3.
    effects_.resize(static_cast<std::size_t>(effectCount_));
    effects_.push_back(effect);
    ++effectCount_;
    return 0;
}

void Scene::setEffectCount(int n) {
    // Lowering the count keeps the pointers, so it can be raised again until the next addEffect.
    effectCount_ = std::clamp(n, 0, static_cast<int>(effects_.size()));
}

effects::Effect* Scene::getEffect(int i) const {
    if (i < 0 || i >= effectCount_) return nullptr;
    return effects_[static_cast<std::size_t>(i)];
}

void Scene::initEffects() {
    for (int i = 0; i < effectCount_; ++i) effects_[static_cast<std::size_t>(i)]->init();
}

void Scene::renderActiveEffects(float t) {
    for (int i = 0; i < effectCount_; ++i) {
        effects::Effect* effect = effects_[static_cast<std::size_t>(i)];
        if (effect->getCurrentEvent(t) != -1) effect->render(t);
    }
}

void Scene::followEffectCues(float t) {
    for (int i = 0; i < effectCount_; ++i) effects_[static_cast<std::size_t>(i)]->getCurrentEvent(t);
}

bool Scene::effectCopiesFrame(float t) const {
    for (int i = 0; i < effectCount_; ++i) {
        const effects::Effect* effect = effects_[static_cast<std::size_t>(i)];
        const render::EventSource* list = effect->getEventList();
        if (effect->copiesFrame() && list != nullptr && list->eventAt(t) != -1) return true;
    }
    return false;
}

bool Scene::cueActive(int i, float t) const {
    effects::Effect* effect = getEffect(i);
    return effect != nullptr && effect->getCurrentEvent(t) != -1;
}

}  // namespace scenes
