#include "timeline/ScriptLoader.h"

#include "effects/Effect.h"
#include "scenes/Scene.h"
#include "platform/Platform.h"
#include "platform/System.h"
#include "timeline/Demo.h"
#include "timeline/Script.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace timeline {
namespace {

constexpr double kEventStretch = 50.0;  // the event lists fill the bar up to 50
constexpr double kSceneStretch = 33.0;  // the scenes fill it from 33 to 66
constexpr float kBarOpened = 0.0f;
constexpr float kBarEventsDone = 33.0f;
constexpr float kBarScenesDone = 66.0f;

struct BlendFactor {
    const char* name;
    int value;
};
constexpr BlendFactor kBlendFactors[] = {
    {"GL_ZERO", 0},
    {"GL_ONE", 1},
    {"GL_SRC_COLOR", 768},
    {"GL_ONE_MINUS_SRC_COLOR", 769},
    {"GL_SRC_ALPHA", 770},
    {"GL_ONE_MINUS_SRC_ALPHA", 771},
    {"GL_DST_ALPHA", 772},
    {"GL_ONE_MINUS_DST_ALPHA", 773},
    {"GL_DST_COLOR", 774},
    {"GL_ONE_MINUS_DST_COLOR", 775},
    {"GL_SRC_ALPHA_SATURATE", 776},
};

// The declared count for a loading-bar formula; a count of 0 or less would
// divide by zero, so the number of elements present stands in for it.
double barCount(int declared, std::size_t present) {
    if (declared > 0) return declared;
    return present > 0 ? static_cast<double>(present) : 1.0;
}

}  // namespace

ScriptLoader::ScriptLoader() = default;

ScriptLoader::~ScriptLoader() { delete owned_; }

int ScriptLoader::setFileName(const char* text) {
    if (text != nullptr) fileName_ = text;
    return 0;
}

bool ScriptLoader::readScript(const std::string& path, Script& script, std::string* problem) {
    if (path.empty()) return false;
    const ScriptReadResult read = readScriptFile(path.c_str(), script);
    if (problem != nullptr) {
        switch (read.status) {
            case ScriptStatus::Ok: problem->clear(); break;
            case ScriptStatus::CannotOpen: *problem = read.reason; break;
            case ScriptStatus::NotXml:
                *problem = "not well-formed XML: " + read.errorText;
                if (read.errorLine > 0) *problem += " at line " + std::to_string(read.errorLine);
                break;
        }
    }
    return read.status == ScriptStatus::Ok;
}

int ScriptLoader::open() {
    if (fileName_.empty()) return -1;
    Script* read = new Script;
    if (!readScript(fileName_, *read)) {
        delete read;
        return -1;
    }
    delete owned_;
    owned_ = read;
    script_ = owned_;
    return 0;
}

int ScriptLoader::load() {
    if (demo_ == nullptr || open() != 0) return -1;
    return load(*script_);
}

int ScriptLoader::load(const Script& script) {
    if (demo_ == nullptr) return -1;
    script_ = &script;
    bar(kBarOpened);
    readEventLists();
    if (!cancelled_) bar(kBarEventsDone);
    readScenes();
    if (!cancelled_) bar(kBarScenesDone);
    return 1;
}

void ScriptLoader::bar(double percent) {
    if (progress_) progress_(static_cast<float>(percent));
    if (cancel_ && cancel_()) cancelled_ = true;
}

void ScriptLoader::readEventLists() {
    if (!script_->hasEventLists || cancelled_) return;
    const std::vector<ScriptEventList>& lists = script_->eventLists;
    // The table is sized from what the document holds, whatever `num` says,
    // so a lying count neither overflows it nor reserves room for nothing.
    demo_->allocEventLists(static_cast<int>(lists.size()));
    const double listCount = barCount(script_->declaredLists.value, lists.size());

    int i = 0;
    for (const ScriptEventList& list : lists) {
        const int index = demo_->addEventList(list.name.c_str());
        const double eventCount = barCount(list.declaredEvents.value, list.events.size());
        int k = 1;
        for (const ScriptEvent& event : list.events) {
            demo_->addEvent(index, event.start, event.length, event.volume);
            bar(((k / eventCount) + i) * kEventStretch / listCount);
            if (cancelled_) return;
            ++k;
        }
        ++i;
    }
}

void ScriptLoader::readScenes() {
    if (!script_->hasScenes || cancelled_) return;
    const std::vector<ScriptScene>& sceneList = script_->scenes;
    // Sized from the document, as the event lists are.
    demo_->allocScenes(static_cast<int>(sceneList.size()));
    const double sceneCount = barCount(script_->declaredScenes.value, sceneList.size());

    int j = 1;
    for (const ScriptScene& element : sceneList) {
        const int index = demo_->addScene(element.type.c_str(), element.start, element.length);
        scenes::Scene* scene = demo_->getScene(index);
        if (scene != nullptr) {
            scene->setName(element.name.c_str());
            if (element.hasEffects) {
                // Room for the effects present from the first `effect` on.
                scene->setEffectCapacity(static_cast<int>(element.effects.size()));
                for (const ScriptEffect& e : element.effects) {
                    effects::Effect* effect = demo_->createEffect(e.type.c_str());
                    if (effect == nullptr) continue;
                    effect->setEventList(demo_->findEventList(e.eventList.c_str()));
                    effect->setName(e.name.c_str());
                    for (const ScriptParam& param : e.params) {
                        for (const ScriptComponent& component : param.components) {
                            effect->setParameter(param.name.c_str(), component.name.c_str(),
                                                 parseValue(component.value.c_str()));
                        }
                    }
                    scene->addEffect(effect);
                }
            } else {
                scene->setEffectCount(0);
            }
            scene->init();
        }
        bar(((j / sceneCount) + 1) * kSceneStretch);
        if (cancelled_) return;
        ++j;
    }
}

int ScriptLoader::lookupBlendFactor(const char* text) {
    if (text == nullptr) return -1;
    for (const BlendFactor& factor : kBlendFactors) {
        if (std::strcmp(text, factor.name) == 0) return factor.value;
    }
    return -1;
}

float ScriptLoader::parseValue(const char* text) {
    const int factor = lookupBlendFactor(text);
    if (factor >= 0) return static_cast<float>(factor);
    // strtod, not atof: the 64-bit Windows build takes atof from the system's
    // msvcrt.dll, whose rounding is its own; strtod is the compiler runtime's
    // correctly rounded one there, glibc's here, so both read the same double.
    return text != nullptr ? static_cast<float>(std::strtod(text, nullptr)) : 0.0f;
}

}  // namespace timeline
