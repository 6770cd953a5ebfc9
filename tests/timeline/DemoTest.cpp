/*
 * Exercises the timeline's Demo through its public calls. The first tests need no GL fixture: size
 * fallback, per-Demo run state, the fixed-capacity event list and scene tables, and the time
 * window that decides which scenes a render draws. Tables must be allocated before entries are
 * added, and entries are then addressed by the index the add call returned. The later tests draw
 * into a real GL context and read pixels and GL state back, to check the overlay projection, error
 * reporting and the axes.
 */
#include "timeline/Demo.h"

#include "effects/Effect.h"
#include "platform/Gl.h"
#include "scenes/Scene.h"
#include "support/GlTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::GlTest;
using testsupport::readPixel;
using testsupport::Rgba;
using timeline::Demo;

TEST(Demo, SizeFallsBackTo640x480) {
    struct Case {
        int w, h, expectW, expectH;
    };
    // Zero and negative sizes both lead to 640x480, while a usable pair such as 800x600 passes
    // through unchanged.
    for (const Case& c : {Case{0, 480, 640, 480}, Case{640, -1, 640, 480}, Case{800, 600, 800, 600}}) {
        Demo demo(c.w, c.h);
        EXPECT_EQ(demo.getWidth(), c.expectW);
        EXPECT_EQ(demo.getHeight(), c.expectH);
    }
}

// What a run shares between objects of a class lives in the Demo: one object
// per type, kept while the Demo lives, and a new Demo starts them all afresh,
// the random sequence included.
TEST(Demo, EveryDemoCarriesARunOfItsOwn) {
    struct Counter {
        int n = 0;
    };
    struct Other {
        int n = 7;
    };
    Demo first(640, 480);
    Counter& counter = first.runState().shared<Counter>();
    counter.n = 5;
    EXPECT_EQ(&first.runState().shared<Counter>(), &counter);
    EXPECT_EQ(first.runState().shared<Other>().n, 7);
    // Moves the first Demo's sequence off its start state, so that the checks below can tell a
    // shared generator from one per Demo.
    for (int i = 0; i < 3; ++i) first.runState().random().next();

    Demo second(640, 480);
    EXPECT_EQ(second.runState().shared<Counter>().n, 0);
    EXPECT_EQ(second.runState().random().state(), gfx::Random::kStartState);
    EXPECT_EQ(second.runState().random().next(), gfx::Random().next());
    EXPECT_EQ(first.runState().shared<Counter>().n, 5);
    EXPECT_NE(first.runState().random().state(), gfx::Random::kStartState);
}

TEST(Demo, EventListTableRefusesEntriesBeyondItsCapacity) {
    Demo demo(640, 480);
    // Without an allocation the table has no room, so even the first name is refused.
    EXPECT_EQ(demo.addEventList("before alloc"), -1);
    demo.allocEventLists(2);
    EXPECT_EQ(demo.addEventList("kick"), 0);
    // Differs from "kick" only in case and still gets its own slot, since names are matched
    // case-sensitively; the lookup of "KICK" below finds neither.
    EXPECT_EQ(demo.addEventList("Kick"), 1);
    EXPECT_EQ(demo.addEventList("third"), -1);
    EXPECT_EQ(demo.getEventListCount(), 2);
    // The first argument is the list's index and the result is the event's index within that list.
    // With two lists, 0 and 1 are valid, while 2 and -1 are refused.
    EXPECT_EQ(demo.addEvent(1, 1.0f, 2.0f, 0.5f), 0);
    EXPECT_EQ(demo.addEvent(2, 1.0f, 2.0f, 0.5f), -1);
    EXPECT_EQ(demo.addEvent(-1, 1.0f, 2.0f, 0.5f), -1);
    EXPECT_EQ(demo.findEventList("Kick"), demo.getEventList(1));
    EXPECT_EQ(demo.findEventList("KICK"), nullptr);
    EXPECT_EQ(demo.findEventList(nullptr), nullptr);
}

TEST(Demo, FindEventListYieldsTheFirstOfTwoEqualNames) {
    Demo demo(640, 480);
    demo.allocEventLists(2);
    demo.addEventList("beat");
    demo.addEventList("beat");
    // The event goes into the second list only, so the counts 0 and 1 below prove which of the two
    // equal names each index holds.
    demo.addEvent(1, 5.0f, 1.0f, 1.0f);
    EXPECT_EQ(demo.findEventList("beat"), demo.getEventList(0));
    EXPECT_EQ(demo.getEventList(0)->getCount(), 0);
    EXPECT_EQ(demo.getEventList(1)->getCount(), 1);
}

namespace {

// Points at a vector local to the running test, so it must be set before the first render and
// cleared before that vector goes away.
std::vector<std::string>* gRenderLog = nullptr;

// Records its tag when rendered and does nothing else, so the log shows which scenes ran and in
// which order.
class LoggingEffect : public effects::Effect {
public:
    explicit LoggingEffect(std::string tag) : tag_(std::move(tag)) {}
    void render(float) override { gRenderLog->push_back(tag_); }
    void init() override {}
    void reserved1() override {}
    void reserved2() override {}
    int setParameter(const char*, const char*, float) override { return 0; }

private:
    std::string tag_;
};

}  // namespace

TEST(Demo, ScheduleWindowsIncludeStartExcludeEndInScriptOrder) {
    Demo demo(640, 480);
    EXPECT_EQ(demo.addScene("Scene01", 0, 1), -1);  // before allocScenes
    EXPECT_EQ(demo.allocScenes(0), -1);
    ASSERT_EQ(demo.allocScenes(4), 0);
    ASSERT_EQ(demo.addScene("Scene01", 10.0f, 5.0f), 0);
    ASSERT_EQ(demo.addScene("Scene01", 12.0f, 10.0f), 1);
    // Zero and negative lengths are accepted and take up slots, but their windows are empty: at t
    // = 1.0 neither scene 2 nor scene 3 is drawn.
    ASSERT_EQ(demo.addScene("Scene01", 1.0f, 0.0f), 2);
    ASSERT_EQ(demo.addScene("Scene01", 1.0f, -3.0f), 3);
    EXPECT_EQ(demo.addScene("Scene01", 0.0f, 100.0f), -1);  // beyond the capacity

    // Each scene runs one always-on effect that logs its scene's index.
    std::vector<std::string> log;
    gRenderLog = &log;
    demo.allocEventLists(1);
    demo.addEventList("always");
    demo.addEvent(0, 0.0f, 1000.0f, 1.0f);
    // The scenes are given pointers to these elements, so the vector is filled in one go and must
    // not grow afterwards.
    std::vector<LoggingEffect> effects = {LoggingEffect("0"), LoggingEffect("1"), LoggingEffect("2"),
                                          LoggingEffect("3")};
    for (int i = 0; i < 4; ++i) {
        effects[static_cast<std::size_t>(i)].setEventList(demo.getEventList(0));
        demo.getScene(i)->setEffectCapacity(1);
        demo.getScene(i)->addEffect(&effects[static_cast<std::size_t>(i)]);
    }
    struct Case {
        float t;
        std::vector<std::string> drawn;
    };
    // Scene 0 covers 10 up to 15 and scene 1 covers 12 up to 22. At 14.99 both draw, at exactly 15
    // only scene 1 is left, and at exactly 22 nothing is.
    const Case cases[] = {{0.5f, {}},   {1.0f, {}},          {9.99f, {}},   {10.0f, {"0"}},
                          {12.0f, {"0", "1"}}, {14.99f, {"0", "1"}}, {15.0f, {"1"}}, {22.0f, {}}};
    for (const Case& c : cases) {
        log.clear();
        // render returns the number of scenes drawn, which equals the log's length here because
        // each scene has one effect.
        EXPECT_EQ(demo.render(c.t), static_cast<int>(c.drawn.size())) << "t = " << c.t;
        EXPECT_EQ(log, c.drawn) << "t = " << c.t;
    }
    gRenderLog = nullptr;
}

TEST(Demo, WindowEndIsComparedInDoublePrecision) {
    // 12.3f + 0.2f is 12.500000194 in double precision but rounds to 12.5f
    // as a float: t = 12.5 is still inside the window.
    Demo demo(640, 480);
    demo.allocScenes(1);
    demo.addScene("Scene01", 12.3f, 0.2f);
    EXPECT_EQ(demo.render(12.5f), 1);
    // The next float above 12.5 is about 12.50000095, already past the window's end.
    EXPECT_EQ(demo.render(12.500001f), 0);
}

// GoogleTest does not allow TEST and TEST_F to share a suite name, so the tests that need the GL
// fixture get their own.
class DemoGl : public GlTest {};

TEST_F(DemoGl, OverlayIsComposedWithTheBaseFrustum) {
    Demo demo(640, 480);
    const auto drawNearQuad = [] {
        glBegin(GL_QUADS);
        glVertex3f(-4, -2, -0.0121f);
        glVertex3f(4, -2, -0.0121f);
        glVertex3f(4, 2, -0.0121f);
        glVertex3f(-4, 2, -0.0121f);
        glEnd();
    };
    // A quad at depth -0.0121 inside pushOverlay(2, 2) over the loading bar's
    // frustum covers the viewport.
    demo.pushOverlay(2, 2);
    glLoadIdentity();
    glColor4f(1, 1, 1, 1);
    drawNearQuad();
    demo.popOverlay();
    for (auto [x, y] : {std::pair{0, 0}, std::pair{639, 479}, std::pair{320, 240}, std::pair{0, 479}}) {
        EXPECT_EQ(readPixel(x, y), (Rgba{255, 255, 255, 255})) << x << "," << y;
    }
    // popOverlay has to undo the projection push and leave the modelview matrix selected, or later
    // drawing would change the wrong matrix.
    EXPECT_EQ(testsupport::getInteger(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(testsupport::stackDepth(GL_PROJECTION_STACK_DEPTH), 1);

    // The same quad under a plain orthographic box lies before its near plane
    // and is clipped away.
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, 0.1, 200);
    glMatrixMode(GL_MODELVIEW);
    drawNearQuad();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    // This is the cleared colour: the white of the first quad is gone and the second left nothing
    // in its place.
    EXPECT_EQ(readPixel(320, 240), (Rgba{0, 0, 0, 0}));
}

TEST_F(DemoGl, CheckGlErrorReportsAndSetsQuitOnCancel) {
    Demo demo(640, 480);
    EXPECT_EQ(demo.checkGlError("nothing"), 0);
    EXPECT_TRUE(boxes.empty());

    // Sets the reply the fixture gives to the message box; boxes records each box shown.
    answer = platform::MessageAnswer::Cancel;
    glEnable(0x1234);  // GL_INVALID_ENUM
    EXPECT_EQ(demo.checkGlError("EffectRender2Texture-glCopyTexSubImage2D"), -1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Opengl error");
    EXPECT_EQ(boxes[0].text, "EffectRender2Texture-glCopyTexSubImage2D: Invalid Enum");
    EXPECT_EQ(boxes[0].buttons, platform::MessageButtons::RetryCancel);
    EXPECT_EQ(boxes[0].icon, platform::MessageIcon::None);
    EXPECT_EQ(demo.quitRequested(), 1);

    // A later check with no error clears the Cancel.
    EXPECT_EQ(demo.checkGlError("again"), 0);
    EXPECT_EQ(demo.quitRequested(), 0);

    // Retry leaves the run going.
    answer = platform::MessageAnswer::Retry;
    // The projection stack holds a single matrix here, so popping it raises the error. The
    // modelview mode is selected again afterwards for the code that follows.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();  // GL_STACK_UNDERFLOW
    glMatrixMode(GL_MODELVIEW);
    EXPECT_EQ(demo.checkGlError("pop"), -1);
    EXPECT_EQ(boxes.back().text, "pop: Stack Underflow");
    EXPECT_EQ(demo.quitRequested(), 0);

    // The message holds at most 511 characters.
    glEnable(0x1234);
    const std::string longWhere(600, 'w');
    demo.checkGlError(longWhere.c_str());
    // The 600 letters alone exceed the limit, so the cut falls inside them and the ": Invalid
    // Enum" ending is lost.
    EXPECT_EQ(boxes.back().text, std::string(511, 'w'));
}

TEST_F(DemoGl, AxesLeaveLineStateAsFound) {
    Demo demo(640, 480);
    demo.pushOverlay(640, 480);
    glLoadIdentity();
    demo.drawAxes();
    demo.popOverlay();
    // Stippling off and a width of 1 are GL's initial line state, which drawAxes must put back if
    // it changes them.
    EXPECT_FALSE(testsupport::isEnabled(GL_LINE_STIPPLE));
    float width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 1.0f);
    // The x axis runs red from the centre to the right edge of the overlay.
    EXPECT_EQ(readPixel(500, 240), (Rgba{255, 0, 0, 255}));
    // Column 320 is the overlay's centre, so this pixel lies on the y axis, drawn in green.
    EXPECT_EQ(readPixel(320, 400), (Rgba{0, 255, 0, 255}));
}
