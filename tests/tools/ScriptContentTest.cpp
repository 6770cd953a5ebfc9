// What the bundled script promises its viewers: every scene and effect type
// shows up, event lists are in the order the forward cursor needs, cues sit
// on the beat grid, and render texture 0 exists before anything draws it.

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DataFiles.h"

namespace {

// One beat at 135 BPM lasts 60 / 135 = 0.4444 s.
constexpr double kBeat = 60.0 / 135.0;
// Section k starts at kFirstSection + k * kSection: section 3 at 7.151 + 42.667 = 49.818 s.
constexpr double kFirstSection = 7.151;
constexpr double kSection = 8 * 4 * kBeat;  // 14.222 s

struct Event {
    double start, length;
};
// params maps a parameter name to its components, and each component name to its unparsed text, as
// in params["texture"]["id"] = "0".
struct Effect {
    std::string type, list;
    std::map<std::string, std::map<std::string, std::string>> params;
};
struct Scene {
    std::string name, type;
    double start = 0, length = 0;
    std::vector<Effect> effects;
};

// Parses the script afresh for each test, directly with tinyxml2 and not through the program's
// loader. Scenes, effects and events keep their document order, which the tests of order depend
// on.
class ScriptContent : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests can count on the
        // containers having been filled.
        ASSERT_EQ(doc.LoadFile(datafiles::dataPath("script.xml").c_str()), tinyxml2::XML_SUCCESS);
        const auto* script = doc.FirstChildElement("script");
        ASSERT_NE(script, nullptr);
        const auto* lists = script->FirstChildElement("eventlists");
        ASSERT_NE(lists, nullptr);
        int listCount = 0;
        for (const auto* l = lists->FirstChildElement(); l; l = l->NextSiblingElement(), ++listCount) {
            // The entry is created even for a list with no events, which lets
            // EventListsAscendWithoutOverlap find it and reject it.
            auto& events = eventLists[l->Attribute("name")];
            int n = 0;
            for (const auto* e = l->FirstChildElement(); e; e = e->NextSiblingElement(), ++n)
                events.push_back({std::atof(e->Attribute("start")), std::atof(e->Attribute("length"))});
            // IntAttribute gives 0 when num is absent, so a list that has events but no num fails
            // too.
            EXPECT_EQ(n, l->IntAttribute("num")) << l->Attribute("name");
        }
        EXPECT_EQ(listCount, lists->IntAttribute("num"));
        const auto* sceneList = script->FirstChildElement("scenes");
        ASSERT_NE(sceneList, nullptr);
        for (const auto* s = sceneList->FirstChildElement(); s; s = s->NextSiblingElement()) {
            Scene scene{s->Attribute("name"), s->Attribute("type"), std::atof(s->Attribute("start")),
                        std::atof(s->Attribute("length")), {}};
            if (const auto* fx = s->FirstChildElement("effects")) {
                int n = 0;
                for (const auto* e = fx->FirstChildElement("effect"); e; e = e->NextSiblingElement(), ++n) {
                    Effect effect{e->Attribute("type"), e->Attribute("eventlist"), {}};
                    // The first attribute gives the parameter's name and each later one a
                    // component: name="texture" id="0" width="512" becomes the entries id and
                    // width under texture. The order of the attributes therefore matters.
                    if (const auto* ps = e->FirstChildElement("params"))
                        for (const auto* p = ps->FirstChildElement("param"); p; p = p->NextSiblingElement())
                            for (const auto* a = p->FirstAttribute()->Next(); a; a = a->Next())
                                effect.params[p->FirstAttribute()->Value()][a->Name()] = a->Value();
                    scene.effects.push_back(effect);
                }
                EXPECT_EQ(n, fx->IntAttribute("num")) << scene.name;
            }
            scenes.push_back(scene);
        }
        EXPECT_EQ(static_cast<int>(scenes.size()), sceneList->IntAttribute("num"));
    }

    // Gives the first match in script order, whatever its start time. The pointer leads into
    // scenes and holds only while that vector is unchanged.
    const Scene* firstOfType(const std::string& type) const {
        for (const Scene& s : scenes)
            if (s.type == type) return &s;
        return nullptr;
    }

    tinyxml2::XMLDocument doc;
    std::map<std::string, std::vector<Event>> eventLists;
    std::vector<Scene> scenes;
};

TEST_F(ScriptContent, UsesEverySceneAndEffectTypeWithExistingLists) {
    std::set<std::string> sceneTypes, effectTypes;
    for (const Scene& s : scenes) {
        sceneTypes.insert(s.type);
        for (const Effect& e : s.effects) {
            effectTypes.insert(e.type);
            // Uses count because operator[] would create the missing list and hide the mistake.
            EXPECT_EQ(eventLists.count(e.list), 1u) << s.name << " names the missing list " << e.list;
        }
    }
    // Comparing whole sets works both ways: a listed type the script lacks fails, and so does a
    // type it uses that isn't listed here.
    EXPECT_EQ(sceneTypes, (std::set<std::string>{"Scene01", "SceneTest", "SceneScroller", "SceneCredits",
                                                  "SceneGreets", "ScenePlano"}));
    EXPECT_EQ(effectTypes, (std::set<std::string>{"effectclearbuffer", "effectflash", "effectrender2texture",
                                                   "effectmotionblur", "effectweirdblur"}));
}

// The cursor of an event list only moves forward, one event at a time.
TEST_F(ScriptContent, EventListsAscendWithoutOverlap) {
    for (const auto& [name, events] : eventLists) {
        ASSERT_FALSE(events.empty()) << name;
        for (size_t i = 0; i < events.size(); ++i) {
            EXPECT_GT(events[i].length, 0.0) << name << " event " << i;
            if (i + 1 < events.size()) {
                // The end must lie strictly before the next start: after an event at 1.0 of length
                // 0.5, a start of 1.6 passes but 1.5 does not.
                EXPECT_LT(events[i].start + events[i].length, events[i + 1].start) << name << " event " << i;
            }
        }
    }
}

// Hits on a sixteenth of the 135 BPM grid whose bar lines pass through the
// section boundaries 7.151 + 14.222 k.
TEST_F(ScriptContent, CuesSitOnTheBeatGrid) {
    const double sixteenth = kBeat / 4;
    for (const char* name : {"snares", "bars", "halfbars", "kicks", "accents", "snareflash", "break"}) {
        ASSERT_EQ(eventLists.count(name), 1u) << name;
        for (const Event& e : eventLists[name]) {
            // The distance from the first section in sixteenths of 0.1111 s, negative for cues
            // before it. The tolerance is 1 ms in the same unit, about 0.009 steps.
            const double steps = (e.start - kFirstSection) / sixteenth;
            EXPECT_NEAR(steps, std::round(steps), 0.001 / sixteenth) << name << " at " << e.start;
        }
    }
    // Every section opens with an accent.
    for (int k = 0; k <= 13; ++k) {
        const double boundary = kFirstSection + k * kSection;
        bool found = false;
        // The 2 ms margin absorbs starts written with few decimals: the boundary 7.151 + 14.2222 =
        // 21.3732 matches a start of 21.373.
        for (const Event& e : eventLists["accents"]) found = found || std::fabs(e.start - boundary) < 0.002;
        EXPECT_TRUE(found) << "no accent at " << boundary;
    }
}

TEST_F(ScriptContent, SceneWindowsFitTheProduction) {
    ASSERT_FALSE(scenes.empty());
    // front is the first scene in the script, not the one with the earliest start.
    EXPECT_EQ(scenes.front().type, "Scene01");
    ASSERT_FALSE(scenes.front().effects.empty());
    EXPECT_EQ(scenes.front().effects.front().type, "effectclearbuffer");

    const Scene* plano = firstOfType("ScenePlano");
    ASSERT_NE(plano, nullptr);
    EXPECT_EQ(plano->start, 0.0);
    EXPECT_GT(plano->start + plano->length, 201.2) << "the track ends at about 201 s on the picture clock";
    EXPECT_GE(plano->effects.size(), 3u) << "its three cues";

    const Scene* scroller = firstOfType("SceneScroller");
    ASSERT_NE(scroller, nullptr);
    EXPECT_DOUBLE_EQ(scroller->start, 49.765);
    EXPECT_GE(scroller->effects.size(), 1u) << "its trigger";
}

// Effects and scenes are initialised in script order: the texture of id 0
// must have been made by a render-to-texture effect before a motion or weird
// blur looks it up, and no later than the first SceneTest (whose effects run
// before its cube).
TEST_F(ScriptContent, RenderTextureZeroIsMadeBeforeItIsUsed) {
    bool created = false;
    for (const Scene& s : scenes) {
        for (const Effect& e : s.effects) {
            // An id component must be written out: an effect without one is neither taken as the
            // maker of texture 0 nor checked as a user of it.
            const auto texture = e.params.find("texture");
            const bool idZero = texture != e.params.end() && texture->second.count("id") &&
                                std::atoi(texture->second.at("id").c_str()) == 0;
            // The flag is never reset between scenes, so a texture made in an earlier scene serves
            // the later ones.
            if (e.type == "effectrender2texture" && idZero) created = true;
            if ((e.type == "effectmotionblur" || e.type == "effectweirdblur") && idZero) {
                EXPECT_TRUE(created) << s.name << ": " << e.type << " before texture 0 exists";
            }
        }
        // Comes after the scene's own effects, so a SceneTest may make the texture itself.
        if (s.type == "SceneTest") {
            EXPECT_TRUE(created) << s.name << " draws texture 0 before it exists";
        }
    }
    // Catches a script in which nothing makes the texture and nothing above happened to ask for
    // it.
    EXPECT_TRUE(created);
}

}  // namespace
