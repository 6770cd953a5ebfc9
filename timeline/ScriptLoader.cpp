#include "timeline/ScriptLoader.h"

#include "app/LoadingBar.h"
#include "effects/Effect.h"
#include "scenes/Scene.h"
#include "platform/Platform.h"
#include "timeline/Demo.h"

#include <tinyxml2.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace timeline {
namespace {

using tinyxml2::XMLAttribute;
using tinyxml2::XMLElement;

constexpr double kEventStretch = 50.0;  // the event lists fill the bar up to 50
constexpr double kSceneStretch = 33.0;  // the scenes fill it from 33 to 66
constexpr float kBarOpened = 0.0f;
constexpr float kBarEventsDone = 33.0f;
constexpr float kBarScenesDone = 66.0f;
constexpr const char* kPathTooLongLine = "morun: the script's path is too long for this system: %s\n";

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

// A missing attribute reads as empty text (and so as 0 where a number is
// expected); texts longer than 255 characters are cut.
void readText(const XMLElement* element, const char* name, char (&out)[ScriptLoader::kTextCapacity]) {
    const char* value = element->Attribute(name);
    std::strncpy(out, value != nullptr ? value : "", ScriptLoader::kTextCapacity - 1);
    out[ScriptLoader::kTextCapacity - 1] = '\0';
}

int readInt(const XMLElement* element, const char* name) {
    const char* value = element->Attribute(name);
    return value != nullptr ? std::atoi(value) : 0;
}

float readFloat(const XMLElement* element, const char* name) {
    const char* value = element->Attribute(name);
    return value != nullptr ? static_cast<float>(std::atof(value)) : 0.0f;
}

int countChildren(const XMLElement* first) {
    int n = 0;
    for (const XMLElement* e = first; e != nullptr; e = e->NextSiblingElement()) ++n;
    return n;
}

// The declared count for a loading-bar formula; a count of 0 or less would
// divide by zero, so the number of elements present stands in for it.
double barCount(int declared, int present) {
    if (declared > 0) return declared;
    return present > 0 ? present : 1;
}

}  // namespace

ScriptLoader::ScriptLoader() : demo_(theDemo), progress_(app::drawLoadingBar) {}

ScriptLoader::~ScriptLoader() { delete document_; }

int ScriptLoader::setFileName(const char* text) {
    if (text != nullptr) fileName_ = text;
    return 0;
}

int ScriptLoader::open() {
    if (fileName_.empty()) return -1;
    // The file is opened only to test that it exists and can be read.
    errno = 0;
    std::FILE* file = std::fopen(fileName_.c_str(), "r");
    if (file == nullptr) {
        // A missing script is the production's business; a path too long for
        // the system is the viewer's, who would otherwise watch a black screen.
        if (platform::pathTooLong(fileName_.c_str(), errno)) {
            std::fprintf(stderr, kPathTooLongLine, fileName_.c_str());
        }
        return -1;
    }
    std::fclose(file);
    delete document_;
    document_ = new tinyxml2::XMLDocument;
    if (document_->LoadFile(fileName_.c_str()) != tinyxml2::XML_SUCCESS) return -1;
    return 0;
}

int ScriptLoader::load() {
    if (demo_ == nullptr || open() != 0) return -1;
    bar(kBarOpened);
    readEventLists();
    bar(kBarEventsDone);
    readScenes();
    bar(kBarScenesDone);
    return 1;
}

void ScriptLoader::bar(double percent) {
    if (progress_) progress_(static_cast<float>(percent));
}

void ScriptLoader::readEventLists() {
    const XMLElement* script = document_->FirstChildElement("script");
    if (script == nullptr) return;
    const XMLElement* lists = script->FirstChildElement("eventlists");
    if (lists == nullptr) return;

    const int declaredLists = readInt(lists, "num");
    const int presentLists = countChildren(lists->FirstChildElement());
    // The table is sized from what the document holds, whatever `num` says,
    // so a lying count neither overflows it nor reserves room for nothing.
    demo_->allocEventLists(presentLists);
    const double listCount = barCount(declaredLists, presentLists);

    int i = 0;
    for (const XMLElement* list = lists->FirstChildElement(); list != nullptr;
         list = list->NextSiblingElement(), ++i) {
        char name[kTextCapacity];
        readText(list, "name", name);
        const int declaredEvents = readInt(list, "num");
        const int index = demo_->addEventList(name);
        const double eventCount = barCount(declaredEvents, countChildren(list->FirstChildElement()));
        int k = 1;
        for (const XMLElement* event = list->FirstChildElement(); event != nullptr;
             event = event->NextSiblingElement(), ++k) {
            const float start = readFloat(event, "start");
            const float length = readFloat(event, "length");
            const float volume = readFloat(event, "vol");
            demo_->addEvent(index, start, length, volume);
            bar(((k / eventCount) + i) * kEventStretch / listCount);
        }
    }
}

void ScriptLoader::readScenes() {
    const XMLElement* script = document_->FirstChildElement("script");
    if (script == nullptr) return;
    const XMLElement* sceneList = script->FirstChildElement("scenes");
    if (sceneList == nullptr) return;

    const int declaredScenes = readInt(sceneList, "num");
    const int presentScenes = countChildren(sceneList->FirstChildElement());
    // Sized from the document, as the event lists are.
    demo_->allocScenes(presentScenes);
    const double sceneCount = barCount(declaredScenes, presentScenes);

    int j = 1;
    for (const XMLElement* element = sceneList->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement(), ++j) {
        char name[kTextCapacity], type[kTextCapacity];
        readText(element, "name", name);
        readText(element, "type", type);
        const float start = readFloat(element, "start");
        const float length = readFloat(element, "length");
        const int index = demo_->addScene(type, start, length);
        scenes::Scene* scene = demo_->getScene(index);
        if (scene != nullptr) {
            scene->setName(name);
            const XMLElement* effectList = element->FirstChildElement("effects");
            if (effectList != nullptr) {
                const XMLElement* first = effectList->FirstChildElement("effect");
                // Room for the effects present from the first `effect` on.
                scene->setEffectCapacity(countChildren(first));
                for (const XMLElement* e = first; e != nullptr; e = e->NextSiblingElement()) {
                    char effectName[kTextCapacity], effectType[kTextCapacity], listName[kTextCapacity];
                    readText(e, "name", effectName);
                    readText(e, "type", effectType);
                    readText(e, "eventlist", listName);
                    effects::Effect* effect = demo_->createEffect(effectType);
                    if (effect == nullptr) continue;
                    effect->setEventList(demo_->findEventList(listName));
                    effect->setName(effectName);
                    const XMLElement* params = e->FirstChildElement("params");
                    if (params != nullptr) {
                        for (const XMLElement* p = params->FirstChildElement("param"); p != nullptr;
                             p = p->NextSiblingElement()) {
                            const XMLAttribute* attribute = p->FirstAttribute();
                            if (attribute == nullptr) continue;  // nothing to set
                            char paramName[kTextCapacity];
                            std::strncpy(paramName, attribute->Value(), kTextCapacity - 1);
                            paramName[kTextCapacity - 1] = '\0';
                            for (attribute = attribute->Next(); attribute != nullptr; attribute = attribute->Next()) {
                                char component[kTextCapacity];
                                std::strncpy(component, attribute->Name(), kTextCapacity - 1);
                                component[kTextCapacity - 1] = '\0';
                                effect->setParameter(paramName, component, parseValue(attribute->Value()));
                            }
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
    return text != nullptr ? static_cast<float>(std::atof(text)) : 0.0f;
}

}  // namespace timeline
