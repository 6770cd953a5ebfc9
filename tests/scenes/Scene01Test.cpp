/*
 * Checks how Scene01 stores its effects and drives them. Effects go into a table whose capacity
 * has to be set first; init then reaches the effects held, and render passes the time on to those
 * whose event list is active at that moment. The test effects write to one shared log, so
 * comparing it checks the order of the calls as well as which were made.
 */
#include "scenes/Scene01.h"

#include "effects/Effect.h"
#include "timeline/EventList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An effect that logs what is asked of it.
class LoggingEffect : public effects::Effect {
public:
    // The log is kept by reference and shared between effects, so it has to outlive them; the tag
    // is the effect's own.
    LoggingEffect(std::string tag, std::vector<std::string>& log) : tag_(std::move(tag)), log_(log) {}
    // std::to_string writes six decimals, so 2.5 is logged as 2.500000. The expected strings are
    // built with the same call.
    void render(float t) override { log_.push_back("render " + tag_ + " " + std::to_string(t)); }
    void init() override { log_.push_back("init " + tag_); }
    void reserved1() override {}
    void reserved2() override {}
    int setParameter(const char*, const char*, float) override { return 0; }

private:
    std::string tag_;
    std::vector<std::string>& log_;
};

}  // namespace

TEST(Scene01, VisitsEffectsInOrderAndRendersOnlyActiveOnes) {
    std::vector<std::string> log;
    timeline::EventList never, during, always;
    // Starts at 2 and lasts 1, so it is active at 2.5 and over by 3.5. The list called never stays
    // empty, and always covers both times.
    during.addEvent(2.0f, 1.0f, 1.0f);
    always.addEvent(0.0f, 100.0f, 1.0f);
    // The effect tagged D gets no event list. It is still initialised, but render has to pass over
    // it.
    LoggingEffect a("A", log), b("B", log), c("C", log), unlisted("D", log);
    a.setEventList(&never);
    b.setEventList(&during);
    c.setEventList(&always);

    scenes::Scene01 scene;
    scene.setEffectCapacity(4);
    for (effects::Effect* e : {static_cast<effects::Effect*>(&a), static_cast<effects::Effect*>(&b),
                               static_cast<effects::Effect*>(&c), static_cast<effects::Effect*>(&unlisted)}) {
        EXPECT_EQ(scene.addEffect(e), 0);
    }
    scene.init();
    EXPECT_EQ(log, (std::vector<std::string>{"init A", "init B", "init C", "init D"}));

    log.clear();
    scene.render(2.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"render B " + std::to_string(2.5f), "render C " + std::to_string(2.5f)}));
    log.clear();
    scene.render(3.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"render C " + std::to_string(3.5f)}));
}

TEST(Scene01, EffectTableNeverGrowsPastItsCapacity) {
    std::vector<std::string> log;
    LoggingEffect a("A", log), b("B", log);
    scenes::Scene01 scene;
    EXPECT_EQ(scene.addEffect(&a), -1);  // no capacity yet
    scene.setEffectCapacity(1);
    EXPECT_EQ(scene.addEffect(&a), 0);
    EXPECT_EQ(scene.addEffect(&b), -1);
    EXPECT_EQ(scene.addEffect(nullptr), -1);
    EXPECT_EQ(scene.getEffectCount(), 1);
    // With one effect held, index 1 is the first past the end; an index out of range gives null.
    EXPECT_EQ(scene.getEffect(1), nullptr);
    EXPECT_EQ(scene.getEffect(-1), nullptr);
    scene.setEffectCount(5);  // cannot claim effects it does not hold
    EXPECT_EQ(scene.getEffectCount(), 1);
    // The count can be lowered, and effects beyond it are no longer visited: a was added, yet
    // neither init nor render reaches it, so the log stays empty.
    scene.setEffectCount(0);
    scene.init();
    scene.render(1.0f);
    EXPECT_TRUE(log.empty());

    scenes::Scene01 negative;
    // A negative capacity becomes 0, which leaves no room for an effect.
    negative.setEffectCapacity(-5);
    EXPECT_EQ(negative.getEffectCapacity(), 0);
    EXPECT_EQ(negative.addEffect(&a), -1);
}

TEST(Scene01, NamesTitlesAndTypes) {
    scenes::Scene01 scene;
    EXPECT_STREQ(scene.getTitle(), "Untitled Scene");
    EXPECT_STREQ(scene.getTypeName(), "Scene01");
    // A name that is too long is cut to its first 255 characters, not refused. The string passed
    // in is gone after this statement, so the scene has to keep its own copy.
    scene.setName(std::string(300, 's').c_str());
    EXPECT_EQ(std::string(scene.getName()), std::string(255, 's'));
}
