/*
 * Checks how ScriptLoader turns an XML script into the event lists, scenes and effects of a Demo.
 * Most tests write a short script to a temporary file, give a loader its demo, progress callback
 * and file name, call load() last, and then read the result back from the demo. The progress
 * callback collects the loading-bar values in a vector, so their order and number can be checked
 * as well. load() returns 1 once a script has been read, even when loading was cancelled, and -1
 * when the file can't be opened or parsed. One test renders a frame with real GL to see that
 * effect parameters arrive.
 */
#include "timeline/ScriptLoader.h"

#include "effects/Effect.h"
#include "platform/Gl.h"
#include "platform/Platform.h"
#include "platform/System.h"
#include "scenes/Scene.h"
#include "support/GlTest.h"
#include "support/TempFolder.h"
#include "timeline/Demo.h"
#include "timeline/Script.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using timeline::Demo;
using timeline::ScriptLoader;

namespace {

namespace fs = std::filesystem;

// Writes `text` as a script file of its own and loads it into `demo`,
// recording the loading-bar values instead of drawing them.
class ScriptFile {
public:
    explicit ScriptFile(const std::string& text) : folder_("morun_script_"), path_(folder_.root() / "script.xml") {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the whole text is on disk before anything loads it. Binary mode keeps line ends and
        // embedded zero bytes as given, which the "binary" case of the unreadable scripts needs.
        std::ofstream(path_, std::ios::binary) << text;
    }
    std::string path() const { return path_.string(); }

    // Uses a fresh loader per call, so no setting carries over from one load to the next. Returns
    // what load() returns; with no `bars` the values are dropped, but a callback is still set.
    int loadInto(Demo& demo, std::vector<float>* bars = nullptr) const {
        ScriptLoader loader;
        loader.setDemo(&demo);
        loader.setProgress([bars](float p) {
            if (bars) bars->push_back(p);
        });
        loader.setFileName(path_.string().c_str());
        return loader.load();
    }

private:
    // Must stay declared before path_: members are initialised in declaration order, and path_ is
    // built from folder_.root().
    testsupport::TempFolder folder_;
    fs::path path_;
};

// Three scenes of 10, 5 and 5 seconds, one after another from 0.
constexpr const char* kThreeScenes = R"(  <scenes num="3">
    <scene name="a" type="Scene01" start="0" length="10"/>
    <scene name="b" type="Scene01" start="10" length="5"/>
    <scene name="c" type="Scene01" start="15" length="5"/>
  </scenes>
)";

// Returns `s` joined `n` times, or an empty string when `n` is zero or less.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

}  // namespace

TEST(ScriptLoader, ParseValueReadsBlendNamesExactlyAndDecimalsOtherwise) {
    struct Case {
        const char* text;
        float value;
    };
    // A blend name counts only on an exact match: the lower-case name and "GL_ONE " with its
    // trailing space both fall through to the decimal reading, which finds no number and gives 0.
    // That reading skips leading blanks and stops at the first character that doesn't fit, so "
    // -2.5e1xyz" gives -25. The expected values are exact in a float, so EXPECT_EQ is enough.
    const Case cases[] = {
        {"GL_ZERO", 0},        {"GL_ONE", 1},           {"GL_SRC_COLOR", 768},  {"GL_SRC_ALPHA", 770},
        {"GL_ONE_MINUS_DST_ALPHA", 773}, {"GL_SRC_ALPHA_SATURATE", 776},
        {"gl_one_minus_dst_alpha", 0},   {"GL_ONE ", 0},  {"0.75", 0.75f},      {"  -2.5e1xyz", -25.0f},
        {"", 0},               {"abc", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ScriptLoader::parseValue(c.text), c.value) << c.text;
    EXPECT_EQ(ScriptLoader::parseValue(nullptr), 0.0f);
}

TEST(ScriptLoader, BuildsListsAndScenesAndDrawsTheBarValues) {
    ScriptFile file(R"(<?xml version="1.0"?>
<script>
  <eventlists num="2">
    <list name="kick" num="2"><e start="1" length="0.5" vol="1"/><e start="2" length="0.5" vol="0.5"/></list>
    <list name="snare" num="2"><e start="1.5" length="0.25" vol="1"/><e start="2.5" length="0.25" vol="1"/></list>
  </eventlists>
)" + std::string(kThreeScenes) + "</script>");
    Demo demo(640, 480);
    std::vector<float> bars;
    ASSERT_EQ(file.loadInto(demo, &bars), 1);
    // The bar starts at 0, then moves after each event: with two lists of two events, each event
    // adds 50 / 2 / 2 = 12.5, up to 50. It then drops back to the fixed 33 between the sections.
    // Each of the three scenes adds 33 / 3 = 11, giving 44, 55 and 66, and the closing fixed bar
    // repeats 66.
    const std::vector<float> expected = {0, 12.5f, 25, 37.5f, 50, 33, 44, 55, 66, 66};
    ASSERT_EQ(bars.size(), expected.size());
    // A tolerance is used because the values come from float divisions.
    for (std::size_t i = 0; i < bars.size(); ++i) EXPECT_NEAR(bars[i], expected[i], 1e-4) << i;

    ASSERT_EQ(demo.getEventListCount(), 2);
    EXPECT_STREQ(demo.getEventList(1)->getName(), "snare");
    EXPECT_EQ(demo.getEventList(0)->getCount(), 2);
    EXPECT_EQ(demo.getEventList(0)->getVolume(1), 0.5f);
    ASSERT_EQ(demo.getSceneCount(), 3);
    EXPECT_STREQ(demo.getScene(1)->getName(), "b");
    EXPECT_EQ(demo.getSceneStart(2), 15.0f);
    EXPECT_EQ(demo.getSceneLength(1), 5.0f);
    EXPECT_EQ(demo.getScene(0)->getEffectCount(), 0);  // no <effects>
}

// The element name matters only for finding where the effects begin: <skipped> comes before the
// first <effect> and is dropped, while <other> comes after it and is read like an effect. Type
// names match in any case, and an unknown type still yields an effect, an EffectTest, so later
// effects keep their positions.
TEST(ScriptLoader, EffectsStartAtTheFirstEffectElementAndTakeEveryLaterSibling) {
    ScriptFile file(R"(<script><eventlists num="1"><l name="on" num="1"><e start="0" length="100"/></l></eventlists>
<scenes num="1"><s name="s" type="Scene01" start="0" length="100">
  <effects num="3">
    <skipped name="x" type="effectflash" eventlist="on"/>
    <effect name="first" type="effectclearbuffer" eventlist="on"/>
    <other name="second" type="EFFECTFLASH" eventlist="missing"/>
    <effect name="third" type="no such type" eventlist="on"/>
  </effects>
</s></scenes></script>)");
    Demo demo(640, 480);
    ASSERT_EQ(file.loadInto(demo), 1);
    scenes::Scene* scene = demo.getScene(0);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->getEffectCount(), 3);
    EXPECT_STREQ(scene->getEffect(0)->getName(), "first");
    EXPECT_STREQ(scene->getEffect(0)->getTypeName(), "EffectClearBuffer");
    EXPECT_STREQ(scene->getEffect(1)->getTypeName(), "EffectFlash");
    EXPECT_EQ(scene->getEffect(1)->getEventList(), nullptr);  // names no list: never on
    EXPECT_STREQ(scene->getEffect(2)->getTypeName(), "EffectTest");
    EXPECT_EQ(scene->getEffect(0)->getEventList(), demo.findEventList("on"));
}

// Both lists are kept under the same name, and the effect's lookup takes the earlier one. The
// lists hold one and two events, so the counts show which is which.
TEST(ScriptLoader, DuplicateListNamesResolveToTheFirstList) {
    ScriptFile file(R"(<script><eventlists num="2">
<l name="beat" num="1"><e start="1" length="1"/></l>
<l name="beat" num="2"><e start="5" length="1"/><e start="7" length="1"/></l></eventlists>
<scenes num="1"><s type="Scene01" start="0" length="9"><effects num="1">
<effect name="e" type="effecttest" eventlist="beat"/></effects></s></scenes></script>)");
    Demo demo(640, 480);
    ASSERT_EQ(file.loadInto(demo), 1);
    EXPECT_EQ(demo.getEventList(0)->getCount(), 1);
    EXPECT_EQ(demo.getEventList(1)->getCount(), 2);
    EXPECT_EQ(demo.getScene(0)->getEffect(0)->getEventList(), demo.getEventList(0));
}

// The num attributes serve as hints for the loading bar, not as limits on what is read. Each case
// puts a wrong num on the same script of two lists, two scenes and two effects, and the demo must
// come out the same each time.
TEST(ScriptLoader, CountsThatLieNeitherOverflowNorDivideByZero) {
    struct Case {
        const char* name;
        const char* listNum;
        const char* eventNum;
        const char* sceneNum;
        const char* effectNum;
    };
    const Case cases[] = {
        {"absurd", "2147483647", "2147483647", "2147483647", "2147483647"},
        {"negative", "-1", "-1", "-1", "-1"},
        {"zero", "0", "0", "0", "0"},
        {"too small", "1", "1", "1", "1"},
        {"not a number", "many", "x", "", "NaN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first list holds two events and the second one, so a num of 1 is too small for the
        // first list only. The second scene has no <effects> element at all.
        const std::string text = std::string("<script><eventlists num=\"") + c.listNum + "\">" +
                                 "<l name=\"a\" num=\"" + c.eventNum + "\"><e start=\"1\" length=\"1\"/><e start=\"3\" length=\"1\"/></l>" +
                                 "<l name=\"b\" num=\"" + c.eventNum + "\"><e start=\"2\" length=\"1\"/></l></eventlists>" +
                                 "<scenes num=\"" + c.sceneNum + "\">" +
                                 "<s type=\"Scene01\" start=\"0\" length=\"10\"><effects num=\"" + c.effectNum + "\">" +
                                 "<effect type=\"effecttest\" eventlist=\"a\"/><effect type=\"effecttest\" eventlist=\"b\"/></effects></s>" +
                                 "<s type=\"Scene01\" start=\"10\" length=\"10\"/></scenes></script>";
        ScriptFile file(text);
        Demo demo(640, 480);
        std::vector<float> bars;
        ASSERT_EQ(file.loadInto(demo, &bars), 1);
        // Every element present is read, whatever the counts say.
        EXPECT_EQ(demo.getEventListCount(), 2);
        EXPECT_EQ(demo.getEventList(0)->getCount(), 2);
        EXPECT_EQ(demo.getSceneCount(), 2);
        EXPECT_EQ(demo.getScene(0)->getEffectCount(), 2);
        // A num of zero, or text that reads as zero, must not reach a division, or the bar would
        // become infinite or NaN.
        for (float p : bars) EXPECT_TRUE(std::isfinite(p)) << p;
        EXPECT_EQ(bars.front(), 0.0f);
        EXPECT_EQ(bars.back(), 66.0f);
    }
}

// The first list and its event have no attributes at all, and the first scene has no type, yet
// each still becomes an entry in the demo. Names of 400 characters are cut to 255.
TEST(ScriptLoader, MissingAttributesReadAsEmptyTextOrZeroAndLongTextsAreCut) {
    const std::string longName(400, 'n');
    ScriptFile file("<script><eventlists><l><e/></l><l name=\"" + longName +
                    "\"/></eventlists><scenes><s name=\"" + longName + "\"/><s type=\"Scene01\"/></scenes></script>");
    Demo demo(640, 480);
    ASSERT_EQ(file.loadInto(demo), 1);
    ASSERT_EQ(demo.getEventListCount(), 2);
    EXPECT_STREQ(demo.getEventList(0)->getName(), "");
    EXPECT_EQ(demo.getEventList(0)->getStart(0), 0.0f);
    EXPECT_EQ(demo.getEventList(0)->getLength(0), 0.0f);
    EXPECT_EQ(std::string(demo.getEventList(1)->getName()), std::string(255, 'n'));
    ASSERT_EQ(demo.getSceneCount(), 2);
    EXPECT_EQ(std::string(demo.getScene(0)->getName()), std::string(255, 'n'));
    EXPECT_EQ(demo.getSceneLength(0), 0.0f);  // never on
    // Both scenes have zero length, so even at time 0, where they start, nothing is on and render
    // returns 0.
    EXPECT_EQ(demo.render(0.0f), 0);
}

TEST(ScriptLoader, UnreadableScriptsReadNothingAndDrawNoBar) {
    // Every tag here is closed, so this text is refused for its nesting depth alone, not for
    // broken XML.
    const std::string deep = repeat("<a>", 10000) + repeat("</a>", 10000);
    struct Case {
        const char* name;
        std::string text;
    };
    // The unclosed script holds a <scenes> section that could be read in part, yet the demo must
    // stay empty: the whole text has to parse before anything is added. The binary text gives its
    // length of 6 explicitly, since otherwise the string would end at its leading zero byte.
    const Case cases[] = {
        {"empty", ""},
        {"not XML", "this is not a script"},
        {"truncated", "<script><eventlists num=\"1\"><l name=\"x\">"},
        {"unclosed tags", "<script><scenes><s type=\"Scene01\"></scenes>"},
        {"10000 deep", "<script>" + deep + "</script>"},
        {"binary", std::string("\0\xff\xfe<\0s", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptFile file(c.text);
        Demo demo(640, 480);
        std::vector<float> bars;
        // Failure is reported before the first bar, so not even the opening 0 is recorded.
        EXPECT_EQ(file.loadInto(demo, &bars), -1);
        EXPECT_TRUE(bars.empty());
        EXPECT_EQ(demo.getSceneCount(), 0);
        EXPECT_EQ(demo.getEventListCount(), 0);
    }

    Demo demo(640, 480);
    // Uses one loader for three failures in a row: no file name set, a missing file, and a folder
    // in place of a file. Each must return -1.
    ScriptLoader loader;
    loader.setDemo(&demo);
    std::vector<float> bars;
    loader.setProgress([&bars](float p) { bars.push_back(p); });
    EXPECT_EQ(loader.load(), -1);  // no file name
    loader.setFileName("/nonexistent/morun/script.xml");
    EXPECT_EQ(loader.load(), -1);
    loader.setFileName(fs::temp_directory_path().string().c_str());  // a folder, not a file
    EXPECT_EQ(loader.load(), -1);
    EXPECT_TRUE(bars.empty());
}

// The script's path is kept whole, as the track's and the assets' are: a data
// folder 300 characters deep loads (beyond Windows' classic 260-character
// limit); a missing script there stays silent; a path the system refuses for
// its length says so in one line naming it.
TEST(ScriptLoader, PathsOfAnyLengthLoadOrNameTheRefusedFile) {
    // Each step adds 41 characters, a slash and 40 letters, so the folder ends up between 300 and
    // 340 characters long, while each single name stays short enough for common file systems.
    constexpr std::size_t kFolderLength = 300;
    const std::string base = platform::makeTempDir("morun_deep_");
    std::string folder = base;
    while (folder.size() < kFolderLength) folder += "/" + std::string(40, 'd');
    Demo demo(640, 480);
    ScriptLoader loader;
    loader.setDemo(&demo);
    loader.setProgress([](float) {});

    // Far beyond what any system takes in one path.
    std::string refused = folder;
    while (refused.size() < 70000) refused += "/" + std::string(200, 'r');
    refused += "/script.xml";
    // The loader is silent (start-up names the file); the reason is the system's.
    loader.setFileName(refused.c_str());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(loader.load(), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // load() gives only -1, so the reason is fetched through readScript, which returns false and
    // puts the system's error text in `problem`.
    timeline::Script unread;
    std::string problem;
    EXPECT_FALSE(ScriptLoader::readScript(refused, unread, &problem));
    EXPECT_EQ(problem, std::strerror(ENAMETOOLONG));

    const std::string script = folder + "/script.xml";
    ASSERT_TRUE(platform::createDirectories(folder));
    const std::string text =
        R"(<script><eventlists num="1"><l name="kick" num="1"><e start="1" length="2" vol="1"/></l></eventlists>)"
        R"(<scenes num="1"><s name="a" type="Scene01" start="0" length="5"/></scenes></script>)";
    std::FILE* file = platform::openFile(script, "wb");
    ASSERT_NE(file, nullptr) << script;
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
    // Closing flushes the buffered text, so the loader below finds the complete script.
    ASSERT_EQ(std::fclose(file), 0);

    loader.setFileName(script.c_str());
    ::testing::internal::CaptureStderr();
    // The same loader has just failed on the refused path, so this also shows that a failure does
    // not block a later load with a new file name.
    EXPECT_EQ(loader.load(), 1);
    EXPECT_EQ(demo.getEventListCount(), 1);
    EXPECT_EQ(demo.getSceneCount(), 1);

    loader.setFileName((folder + "/missing.xml").c_str());
    EXPECT_EQ(loader.load(), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    // Removes `base`, not `folder`, because the nested folders were all created beneath it.
    EXPECT_TRUE(platform::removeAll(base));
}

TEST(ScriptLoader, MissingSectionsAreSkippedButTheFixedBarsAreStillDrawn) {
    struct Case {
        const char* text;
        int lists, scenes;
    };
    // A root with another name still counts as a readable script, just one with no sections. In
    // the last case only the first <script> element is used, so the scenes in the second one are
    // not loaded and the count stays 0.
    const Case cases[] = {
        {"<notscript/>", 0, 0},
        {"<script><scenes num=\"1\"><s type=\"Scene01\" start=\"0\" length=\"1\"/></scenes></script>", 0, 1},
        {"<script><eventlists num=\"1\"><l name=\"x\"/></eventlists></script>", 1, 0},
        {"<other/><script><eventlists num=\"1\"><l name=\"x\"/></eventlists></script><script><scenes><s/></scenes></script>", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptFile file(c.text);
        Demo demo(640, 480);
        std::vector<float> bars;
        ASSERT_EQ(file.loadInto(demo, &bars), 1);
        EXPECT_EQ(demo.getEventListCount(), c.lists);
        EXPECT_EQ(demo.getSceneCount(), c.scenes);
        // The three bars drawn whatever the script holds are the opening 0, the 33 between the
        // sections and the closing 66.
        ASSERT_GE(bars.size(), 3u);
        EXPECT_EQ(bars.front(), 0.0f);
        EXPECT_EQ(bars.back(), 66.0f);
    }
}

// Has a suite name of its own because GoogleTest requires all tests of one suite to share a
// fixture class, and the ScriptLoader tests use plain TEST.
class ScriptLoaderGl : public testsupport::GlTest {};

// The first attribute names the parameter, and each later one sets a component chosen by its own
// letter in either case. That is why <junk>, whose first attribute is called value, still changes
// green to 0.5 and leaves red at 0.25. The wrong counts, 99 params and 2 scenes, do no harm.
TEST_F(ScriptLoaderGl, ParametersReachTheEffectComponentByComponent) {
    // A param with a single attribute sets nothing; one with four more makes
    // four calls in attribute order, whatever the attributes are called.
    ScriptFile file(R"(<script><eventlists num="1"><l name="on" num="1"><e start="0" length="100"/></l></eventlists>
<scenes num="2">
  <s type="Scene01" start="0" length="100"><effects num="1">
    <effect name="clear" type="EffectClearBuffer" eventlist="on"><params num="99">
      <param name="color" R="0.25" g="GL_ONE" B="0.75" a="GL_ONE_MINUS_DST_ALPHA"/>
      <param name="color"/>
      <junk value="color" g="0.5"/>
    </params></effect>
  </effects></s>
</scenes></script>)");
    Demo demo(640, 480);
    ASSERT_EQ(file.loadInto(demo), 1);
    // Rendering has to come first: the clear colour and the pixel read below are what the effect
    // leaves behind when it runs at time 1, inside both the scene and the event.
    ASSERT_EQ(demo.render(1.0f), 1);
    float clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.25f);
    EXPECT_FLOAT_EQ(clear[1], 0.5f);   // the later sibling element set it again
    EXPECT_FLOAT_EQ(clear[2], 0.75f);
    EXPECT_FLOAT_EQ(clear[3], 1.0f);   // 773 is clamped to 1 by GL
    const testsupport::Rgba pixel = testsupport::readPixel(10, 10);
    // The colour is stored in 8 bits: 0.25 * 255 = 63.75 gives 64, 0.5 * 255 = 127.5 gives 128 and
    // 0.75 * 255 = 191.25 gives 191. The tolerance of 1 allows for differences in rounding.
    EXPECT_NEAR(pixel.r, 64, 1);
    EXPECT_NEAR(pixel.g, 128, 1);
    EXPECT_NEAR(pixel.b, 191, 1);
}

// Asked to stop (a quit during loading), the loader ends at the bar after
// which it was asked: the event or scene just read is whole, nothing after
// it is read and no later bar is drawn.
TEST(ScriptLoader, ACancelStopsAfterTheBarItWasAskedAt) {
    ScriptFile file(R"(<script>
  <eventlists num="1"><list name="kick" num="3"><e start="1" length="1" vol="1"/><e start="2" length="1" vol="1"/>
    <e start="3" length="1" vol="1"/></list></eventlists>
)" + std::string(kThreeScenes) + "</script>");
    struct Case {
        std::size_t stopAfterBars;
        int events, scenes;
    };
    // Bars: 0 (opened), 3 events, 33, 3 scenes, 66.
    for (const Case& c : {Case{1, 0, 0}, Case{3, 2, 0}, Case{6, 3, 1}, Case{7, 3, 2}, Case{100, 3, 3}}) {
        SCOPED_TRACE(c.stopAfterBars);
        Demo demo(640, 480);
        std::vector<float> bars;
        ScriptLoader loader;
        loader.setDemo(&demo);
        loader.setProgress([&bars](float p) { bars.push_back(p); });
        // Compares the number of bars drawn so far, so the answer depends on progress and not on
        // how often the loader asks.
        loader.setCancel([&bars, &c] { return bars.size() >= c.stopAfterBars; });
        loader.setFileName(file.path().c_str());
        // A cancelled load still returns 1; only cancelled() tells it apart from a complete one.
        ASSERT_EQ(loader.load(), 1);
        EXPECT_EQ(bars.size(), std::min<std::size_t>(c.stopAfterBars, 9));
        EXPECT_EQ(loader.cancelled(), c.stopAfterBars <= 8);
        // A stop at the first bar comes before any event is read, so the list is looked up only if
        // the demo has one.
        const int events = demo.getEventListCount() > 0 ? demo.getEventList(0)->getCount() : 0;
        EXPECT_EQ(events, c.events);
        int scenes = 0;
        // Counts the scenes that exist and not the slots, so a slot still null after a cancel is
        // not taken for a loaded scene.
        for (int i = 0; i < demo.getSceneCount(); ++i) scenes += demo.getScene(i) != nullptr;
        EXPECT_EQ(scenes, c.scenes);
    }
}
