// Fresh timelines on demand: a rebuild draws what a fresh start draws at the
// same t, a reload picks up changed files and refuses a production that no
// longer loads, the watcher's answers, and 100 rebuilds leave no texture and
// no heap behind.
#include "timeline/Production.h"

#include "HeapInUse.h"

#include "platform/Gl.h"
#include "platform/Platform.h"
#include "platform/System.h"
#include "support/GlTest.h"
#include "support/TempFolder.h"
#include "timeline/Demo.h"
#include "timeline/ScriptLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>


namespace fs = std::filesystem;
using testsupport::GlTest;
using timeline::Production;
using timeline::ProductionWatcher;

namespace {

// A 32-bit TGA of w x h in one colour, with a lighter first row so that
// orientation and scaling show.
std::string tga(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::string bytes("\0\0\2\0\0\0\0\0\0\0\0\0", 12);
    bytes += static_cast<char>(w & 0xFF);
    bytes += static_cast<char>(w >> 8);
    bytes += static_cast<char>(h & 0xFF);
    bytes += static_cast<char>(h >> 8);
    bytes += static_cast<char>(32);
    bytes += static_cast<char>(8);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint8_t lift = y == 0 ? 60 : 0;
            bytes += static_cast<char>(std::min(255, b + lift));
            bytes += static_cast<char>(std::min(255, g + lift));
            bytes += static_cast<char>(std::min(255, r + lift));
            bytes += static_cast<char>(200);
        }
    }
    return bytes;
}

// Every scene type with state of its own: the main scene with its three
// cues, the scroller lit by beats, the test scene copying the frame and a
// motion blur drawing the copy back, all within the 3-second track.
const char* const kScript =
    "<script>\n"
    "<eventlists num=\"2\">\n"
    "<l name=\"on\" num=\"1\"><e start=\"0\" length=\"100\"/></l>\n"
    "<l name=\"beat\" num=\"5\"><e start=\"0.3\" length=\"0.1\"/><e start=\"0.8\" length=\"0.1\"/>"
    "<e start=\"1.3\" length=\"0.1\"/><e start=\"1.8\" length=\"0.1\"/><e start=\"2.3\" length=\"0.1\"/></l>\n"
    "</eventlists>\n"
    "<scenes num=\"4\">\n"
    "<s name=\"clear\" type=\"Scene01\" start=\"0\" length=\"3\"><effects num=\"1\">"
    "<effect name=\"c\" type=\"effectclearbuffer\" eventlist=\"on\"><params num=\"1\">"
    "<param name=\"color\" r=\"0\" g=\"0\" b=\"0.1\" a=\"1\"/></params></effect></effects></s>\n"
    "<s name=\"plano\" type=\"ScenePlano\" start=\"0\" length=\"3\"><effects num=\"3\">"
    "<effect name=\"a\" type=\"effectflash\" eventlist=\"beat\"/>"
    "<effect name=\"b\" type=\"effectflash\" eventlist=\"beat\"/>"
    "<effect name=\"z\" type=\"effectflash\" eventlist=\"beat\"/></effects></s>\n"
    "<s name=\"scroll\" type=\"SceneScroller\" start=\"0\" length=\"3\"><effects num=\"1\">"
    "<effect name=\"g\" type=\"effectflash\" eventlist=\"beat\"/></effects></s>\n"
    "<s name=\"cube\" type=\"SceneTest\" start=\"0\" length=\"3\"><effects num=\"2\">"
    "<effect name=\"grab\" type=\"effectrender2texture\" eventlist=\"on\"><params num=\"1\">"
    "<param name=\"texture\" id=\"0\" width=\"640\" height=\"480\"/></params></effect>"
    "<effect name=\"trail\" type=\"effectmotionblur\" eventlist=\"beat\"><params num=\"3\">"
    "<param name=\"texture\" id=\"0\" width=\"640\" height=\"480\"/>"
    "<param name=\"color\" r=\"1\" g=\"1\" b=\"1\" a=\"0.5\"/>"
    "<param name=\"blend\" src=\"GL_SRC_ALPHA\" dst=\"GL_ONE_MINUS_SRC_ALPHA\"/></params></effect>"
    "</effects></s>\n"
    "</scenes>\n"
    "</script>\n";

// A small production of the test's own in a temporary folder: the script
// above, small pictures under every name the scenes load, the model and path
// fixtures and the 3-second fixture track. It checks without errors.
class Folder : public testsupport::TempFolder {
public:
    Folder() : TempFolder("morun_production_") {
        fs::copy_file(testsupport::fixturePath("audio/tone3s.mp3"), root() / "tevino.mp3");
        fs::copy_file(testsupport::fixturePath("plano/object.ase"), root() / "d_paralel.ASE");
        fs::copy_file(testsupport::fixturePath("plano/camera_a.ase"), root() / "9cranes_campath01_v2.ASE");
        fs::copy_file(testsupport::fixturePath("plano/camera_b.ase"), root() / "9cranes_pathcirculo.ASE");
        fs::copy_file(testsupport::fixturePath("plano/look.ase"), root() / "9cranes_campathlook01.ASE");
        fs::copy_file(testsupport::fixturePath("scenes/tests04.ASE"), root() / "tests04.ASE");
        const char* const pictures[] = {"tobal.tga",   "light.tga", "nurom.tga",  "circle.tga", "tevino.tga",
                                        "layer01.tga", "layer02.tga", "layer03.tga", "sole.tga", "trace.tga",
                                        "nurom2.tga",  "morun.tga", "2005.tga",   "greetings.tga"};
        int i = 0;
        for (const char* name : pictures) {
            write(name, tga(16, 8, static_cast<std::uint8_t>(40 + 15 * i), static_cast<std::uint8_t>(200 - 12 * i), 90));
            ++i;
        }
        write("script.xml", kScript);
    }
    // A new empty file beside the production for a stream to be read back.
    std::FILE* stream(const std::string& name) const { return std::fopen((root() / name).string().c_str(), "w+b"); }
};

std::string readAll(std::FILE* file) {
    std::string text;
    std::rewind(file);
    char chunk[4096];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
    return text;
}

// Every texture and display-list name alive in the context up to `limit`.
std::set<GLuint> liveTextures(GLuint limit) {
    std::set<GLuint> names;
    for (GLuint n = 1; n <= limit; ++n) {
        if (glIsTexture(n) == GL_TRUE) names.insert(n);
    }
    return names;
}
std::set<GLuint> liveLists(GLuint limit) {
    std::set<GLuint> names;
    for (GLuint n = 1; n <= limit; ++n) {
        if (glIsList(n) == GL_TRUE) names.insert(n);
    }
    return names;
}

// The test reads the production from its own folder.
class ProductionTest : public GlTest {
protected:
    void TearDown() override {
        fresh_.reset();
        GlTest::TearDown();
    }

    // The frame `demo` draws at t, read back whole.
    static std::vector<std::uint8_t> frame(timeline::Demo& demo, float t) {
        demo.render(t);
        return testsupport::readPixels(0, 0, timeline::Demo::kDefaultWidth, timeline::Demo::kDefaultHeight);
    }
    // What a fresh start of the production in the folder draws first at t,
    // made by hand without any Production: the script loader into a new
    // Demo, the loading bar's projection and colour left behind.
    std::vector<std::uint8_t> freshStartFrame(float t, timeline::MotionMode motion = timeline::kDefaultMotion) {
        fresh_ = std::make_unique<timeline::Demo>(timeline::Demo::kDefaultWidth, timeline::Demo::kDefaultHeight);
        fresh_->setAssets(folder.dir(), nullptr);
        fresh_->setMotion(motion);
        testsupport::resetGlState();
        glHint(GL_LINE_SMOOTH_HINT, GL_DONT_CARE);
        glHint(GL_POLYGON_SMOOTH_HINT, GL_DONT_CARE);
        timeline::ScriptLoader loader;
        loader.setDemo(fresh_.get());
        loader.setProgress(nullptr);
        const std::string script = folder.path("script.xml");
        loader.setFileName(script.c_str());
        EXPECT_EQ(loader.load(), 1);
        glColor4f(1.0f, 0.2f, 0.6f, 1.0f);  // the loading bar's colour
        return frame(*fresh_, t);
    }
    // Plays frames of `demo` at 30 per second from `from` to `to`: cursors,
    // stepped motion, particles, shared values and the random sequence move on.
    static void play(timeline::Demo& demo, float from, float to) {
        for (float t = from; t < to; t += 1.0f / 30.0f) demo.render(t);
    }

    Folder folder;

private:
    std::unique_ptr<timeline::Demo> fresh_;  // the last fresh start's timeline
};

}  // namespace

TEST_F(ProductionTest, ARebuildDrawsWhatAFreshStartDrawsAtTheSameTime) {
    // Targets before, between and after beats, behind and ahead of where the
    // old timeline has played to.
    // In either motion mode.
    const float targets[] = {0.05f, 1.35f, 2.6f};
    for (const timeline::MotionModeName& motion : timeline::kMotionModeNames)
    for (float target : targets) {
        SCOPED_TRACE(motion.name);
        SCOPED_TRACE(target);
        const std::vector<std::uint8_t> fresh = freshStartFrame(target, motion.mode);

        Production production(folder.dir());
        production.setMotion(motion.mode);
        ASSERT_EQ(production.load(), 1);
        play(production.demo(), 0.0f, 1.6f);
        const timeline::Demo* old = &production.demo();
        production.rebuild();
        EXPECT_NE(&production.demo(), old);
        EXPECT_TRUE(fresh == frame(production.demo(), target)) << "the rebuilt timeline draws another picture";
        // A second seek from a played timeline too.
        play(production.demo(), target, target + 0.5f);
        production.rebuild();
        EXPECT_TRUE(fresh == frame(production.demo(), target)) << "a second rebuild draws another picture";
    }
}

TEST_F(ProductionTest, ARebuildReadsNoUnchangedFileAgain) {
    Production production(folder.dir());
    ASSERT_EQ(production.load(), 1);
    const int firstReads = production.cache().filesRead();
    EXPECT_EQ(firstReads, 19);  // 14 pictures, 1 model for each of two scenes, 3 paths
    production.rebuild();
    EXPECT_EQ(production.cache().filesRead(), firstReads);
    // A picture written anew is read again, and only it.
    folder.write("greetings.tga", tga(8, 8, 255, 0, 0));
    production.rebuild();
    EXPECT_EQ(production.cache().filesRead(), firstReads + 1);
}

// A production built once (a run without --dev) reads its files straight
// into the timeline: it draws what a production keeping them draws, and
// nothing stays beside the timeline.
TEST_F(ProductionTest, WithoutKeptFilesTheTimelineIsTheSameAndTheCacheStaysEmpty) {
    const float t = 1.35f;
    Production kept(folder.dir());
    ASSERT_EQ(kept.load(), 1);
    const std::vector<std::uint8_t> fromCache = frame(kept.demo(), t);

    Production straight(folder.dir());
    straight.setKeepFiles(false);
    ASSERT_EQ(straight.load(), 1);
    EXPECT_TRUE(frame(straight.demo(), t) == fromCache) << "the files read straight draw another picture";
    EXPECT_EQ(straight.cache().entryCount(), 0u);
    EXPECT_EQ(straight.cache().filesRead(), 0);
}

// Start-up's loading bar is the progress a build is handed: every figure of
// the loader in order, and after each one the question whether to stop; a
// stop keeps the scenes read so far and reads nothing after them.
TEST_F(ProductionTest, TheProgressSeesEveryBarAndACancelEndsTheLoadingThere) {
    // The first bar, one per event (1 + 5), the lists' end, one per scene
    // (4), the scenes' end.
    constexpr std::size_t kBars = 1 + 6 + 1 + 4 + 1;
    std::vector<float> bars;
    timeline::BuildProgress progress;
    progress.bar = [&bars](float percent) { bars.push_back(percent); };
    Production production(folder.dir());
    ASSERT_EQ(production.load(progress), 1);
    ASSERT_EQ(bars.size(), kBars);
    EXPECT_EQ(bars.front(), 0.0f);
    EXPECT_EQ(bars[7], 33.0f);
    EXPECT_EQ(bars.back(), 66.0f);
    EXPECT_EQ(production.demo().getSceneCount(), 4);

    // Asked to stop at the first scene's bar: one scene, no bar after it.
    bars.clear();
    constexpr std::size_t kFirstSceneBar = 9;
    progress.cancel = [&bars] { return bars.size() == kFirstSceneBar; };
    ASSERT_EQ(production.load(progress), 1);
    EXPECT_EQ(bars.size(), kFirstSceneBar);
    EXPECT_EQ(production.demo().getSceneCount(), 1);

    // Without a script: an empty timeline and no bar at all.
    bars.clear();
    folder.remove("script.xml");
    EXPECT_EQ(production.load(progress), -1);
    EXPECT_TRUE(bars.empty());
    EXPECT_EQ(production.demo().getSceneCount(), 0);
}

TEST_F(ProductionTest, AReloadTakesTheChangedProductionAndKeepsTheTimeUpToTheCaller) {
    Production production(folder.dir());
    ASSERT_EQ(production.load(), 1);
    const float t = 1.35f;
    const std::vector<std::uint8_t> before = frame(production.demo(), t);

    // A redder clear colour and a new scroller picture.
    std::string script = kScript;
    script.replace(script.find("b=\"0.1\""), 7, "b=\"0.5\"");
    folder.write("script.xml", script);
    folder.write("greetings.tga", tga(8, 8, 255, 0, 0));
    std::FILE* out = folder.stream("out.txt");
    std::FILE* err = folder.stream("err.txt");
    ASSERT_NE(out, nullptr);
    ASSERT_NE(err, nullptr);
    const timeline::ReloadResult result = production.reload(out, err);
    EXPECT_TRUE(result.replaced);
    EXPECT_TRUE(readAll(out).empty());
    EXPECT_TRUE(readAll(err).empty());
    std::fclose(out);
    std::fclose(err);

    const std::vector<std::uint8_t> after = frame(production.demo(), t);
    EXPECT_FALSE(before == after);
    EXPECT_TRUE(freshStartFrame(t) == after) << "the reloaded timeline draws what a fresh start of the new files draws";
}

TEST_F(ProductionTest, AProductionThatNoLongerLoadsKeepsTheOldTimelineAndPrintsTheFindings) {
    struct Case {
        const char* name;
        const char* file;      // written (or removed when `bytes` is null)
        const char* bytes;
        const char* expected;  // a part of the first error line
    };
    const Case cases[] = {
        {"XML that does not parse", "script.xml", "<script>\n<scenes>\n<s>\n</scenes>\n</script>\n",
         "/script.xml:3: error: not well-formed XML"},
        {"unknown scene type", "script.xml",
         "<script><scenes num=\"1\">\n<s name=\"x\" type=\"ScenePlan\" start=\"0\" length=\"3\"/>\n</scenes></script>\n",
         "/script.xml:2: error: unknown scene type \"ScenePlan\""},
        {"missing picture", "greetings.tga", nullptr, "/script.xml:9: error: SceneScroller loads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write("script.xml", kScript);
        folder.write("greetings.tga", tga(16, 8, 40, 200, 90));
        // What the running timeline draws next when nothing happens.
        const float t = 1.35f;
        Production control(folder.dir());
        ASSERT_EQ(control.load(), 1);
        play(control.demo(), 0.0f, t);
        const std::vector<std::uint8_t> next = frame(control.demo(), t);

        Production production(folder.dir());
        ASSERT_EQ(production.load(), 1);
        play(production.demo(), 0.0f, t);
        const timeline::Demo* running = &production.demo();

        if (c.bytes != nullptr) {
            folder.write(c.file, c.bytes);
        } else {
            folder.remove(c.file);
        }
        std::FILE* out = folder.stream("out.txt");
        std::FILE* err = folder.stream("err.txt");
        ASSERT_NE(out, nullptr);
        ASSERT_NE(err, nullptr);
        const timeline::ReloadResult result = production.reload(out, err);
        const std::string printed = readAll(out);
        const std::string said = readAll(err);
        std::fclose(out);
        std::fclose(err);

        EXPECT_FALSE(result.replaced);
        EXPECT_EQ(&production.demo(), running);
        ASSERT_FALSE(result.findings.empty());
        // One line per finding, as the checker formats them.
        std::string expectedLines;
        for (const timeline::Finding& f : result.findings) expectedLines += timeline::formatFinding(f) + "\n";
        EXPECT_EQ(printed, expectedLines);
        EXPECT_NE(printed.find(folder.dir() + c.expected), std::string::npos) << printed;
        EXPECT_NE(said.find("the previous timeline keeps running"), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        // The old timeline runs on as if nothing had happened.
        EXPECT_TRUE(next == frame(production.demo(), t));
    }
}

TEST_F(ProductionTest, TheWatcherKnowsEveryFileTheProductionRead) {
    Production production(folder.dir());
    ASSERT_EQ(production.load(), 1);
    const std::vector<std::string> watched = production.watcher().paths();
    for (const char* name : {"script.xml", "greetings.tga", "tobal.tga", "2005.tga", "tests04.ASE", "d_paralel.ASE",
                             "9cranes_campath01_v2.ASE", "9cranes_pathcirculo.ASE", "9cranes_campathlook01.ASE"}) {
        EXPECT_NE(std::find(watched.begin(), watched.end(), folder.path(name)), watched.end()) << name;
    }
    EXPECT_FALSE(production.changed(10.0));
    std::error_code ec;
    const fs::file_time_type before = fs::last_write_time(folder.path("tests04.ASE"), ec);
    ASSERT_FALSE(ec) << "reading the time: " << ec.message();
    fs::last_write_time(folder.path("tests04.ASE"), before + std::chrono::seconds(5), ec);
    ASSERT_FALSE(ec) << "setting the time: " << ec.message();
    EXPECT_TRUE(production.changed(10.5));
    EXPECT_FALSE(production.changed(11.0));
}

TEST(ProductionWatcher, AnswersWhenAFileChangedAtMostTwiceASecond) {
    Folder folder;
    const std::string a = folder.path("script.xml");
    const std::string b = folder.path("later.tga");  // not there yet
    struct Step {
        const char* what;
        double now;
        void (*change)(const Folder&, const std::string&, const std::string&);
        bool expected;
    };
    const Step steps[] = {
        {"first poll, nothing changed", 0.0, nullptr, false},
        {"written with another size, polled too soon", 0.2,
         [](const Folder& f, const std::string&, const std::string&) { f.write("script.xml", "<script/>"); }, false},
        {"the same change half a second after the last look", 0.5, nullptr, true},
        {"no change since", 1.0, nullptr, false},
        {"the same size, a new time", 1.5,
         [](const Folder&, const std::string& p, const std::string&) {
             fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(3));
         },
         true},
        {"a file that appears", 2.0,
         [](const Folder& f, const std::string&, const std::string&) { f.write("later.tga", "x"); }, true},
        {"a file still being written", 2.5,
         [](const Folder& f, const std::string&, const std::string&) { f.write("later.tga", "xx"); }, true},
        {"and written on", 3.0,
         [](const Folder& f, const std::string&, const std::string&) { f.write("later.tga", "xxx"); }, true},
        {"a file that disappears", 3.5,
         [](const Folder& f, const std::string&, const std::string&) { f.remove("script.xml"); }, true},
        {"and stays away", 4.0, nullptr, false},
        {"and reappears", 4.5,
         [](const Folder& f, const std::string&, const std::string&) { f.write("script.xml", "<script/>"); }, true},
        {"a clock that went back (a seek) looks at once", 4.2,
         [](const Folder& f, const std::string&, const std::string&) { f.write("later.tga", "y"); }, true},
    };
    ProductionWatcher watcher;
    watcher.watch({a, b, a});
    EXPECT_EQ(watcher.paths(), (std::vector<std::string>{a, b}));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.change != nullptr) step.change(folder, a, b);
        EXPECT_EQ(watcher.changed(step.now), step.expected);
    }
}

TEST(FileModifiedTime, GivesTimeAndSizeOrSaysThereIsNoFile) {
    Folder folder;
    const std::string path = folder.path("script.xml");
    std::int64_t modified = 0;
    std::uint64_t size = 0;
    ASSERT_TRUE(platform::fileModifiedTime(path.c_str(), modified, size));
    EXPECT_EQ(size, std::string(kScript).size());
    // Whole seconds: the C runtime's time setter on Windows keeps no fraction.
    const fs::file_time_type whole = std::chrono::floor<std::chrono::seconds>(fs::last_write_time(path));
    fs::last_write_time(path, whole);
    ASSERT_TRUE(platform::fileModifiedTime(path.c_str(), modified, size));
    const std::int64_t first = modified;
    fs::last_write_time(path, whole + std::chrono::seconds(2));
    ASSERT_TRUE(platform::fileModifiedTime(path.c_str(), modified, size));
    EXPECT_EQ(modified - first, std::int64_t{2000000000});

    EXPECT_FALSE(platform::fileModifiedTime(folder.path("none.tga").c_str(), modified, size));
    EXPECT_EQ(modified, 0);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(platform::fileModifiedTime(nullptr, modified, size));
}

TEST_F(ProductionTest, AHundredRebuildsLeaveNoTextureListOrHeapBehind) {
    constexpr GLuint kScanLimit = 4096;
    constexpr int kWarmUp = 5;
    constexpr int kRebuilds = 100;
    const std::set<GLuint> before = liveTextures(kScanLimit);  // other tests' textures
    const std::set<GLuint> listsBefore = liveLists(kScanLimit);
    const auto timelineTextures = [&] {
        std::set<GLuint> names = liveTextures(kScanLimit);
        for (GLuint n : before) names.erase(n);
        return names;
    };

    Production production(folder.dir());
    ASSERT_EQ(production.load(), 1);
    // Both ways, so that what is kept between builds (the asset cache, the
    // checker's measured track) is there before the count starts.
    for (int i = 0; i < kWarmUp; ++i) {
        play(production.demo(), 0.0f, 0.1f);
        production.rebuild();
        ASSERT_TRUE(production.reload(nullptr, nullptr).replaced);
    }
    const std::size_t perTimeline = timelineTextures().size();
    EXPECT_GE(perTimeline, 15u);  // 13 + 1 pictures and the render texture
    // The recording debug sink keeps every text the model reader sends.
    std::string().swap(debugText);
    const std::int64_t heapAfterWarmUp = timelinetest::heapBytesInUse();

    std::size_t grownTo = perTimeline;
    std::vector<GLuint> freedButAlive;
    for (int i = 0; i < kRebuilds; ++i) {
        play(production.demo(), 0.0f, 0.1f);
        const std::set<GLuint> old = timelineTextures();
        if (i % 2 == 0) {
            production.rebuild();
        } else {
            ASSERT_TRUE(production.reload(nullptr, nullptr).replaced);
        }
        const std::set<GLuint> now = timelineTextures();
        grownTo = std::max(grownTo, now.size());
        // The new timeline is made while the old one still holds its names,
        // so none of them can have been given out again.
        for (GLuint name : old) {
            if (glIsTexture(name) == GL_TRUE) freedButAlive.push_back(name);
        }
    }
    EXPECT_EQ(grownTo, perTimeline);
    EXPECT_TRUE(freedButAlive.empty()) << freedButAlive.size() << " textures of old timelines are still alive";
    EXPECT_EQ(liveLists(kScanLimit), listsBefore);
    EXPECT_EQ(testsupport::drainGlErrors(), 0u);
    std::string().swap(debugText);
    if (heapAfterWarmUp < 0) GTEST_SKIP() << "the textures and lists were checked; C++ allocations are not counted in this build "
                                         "(a sanitizer's operator new, or the C++ runtime DLL's on Windows)";
    // Every byte of the old timelines is given back: one timeline of this
    // production holds far more (pictures, 200 copies, particle pools,
    // scenes and effects), and a leak of any part of each would show 100
    // times. The GL driver's own tables are C allocations, outside the count.
    const std::int64_t heapAfter = timelinetest::heapBytesInUse();
    EXPECT_EQ(heapAfter, heapAfterWarmUp)
        << "C++ heap in use changed by " << (heapAfter - heapAfterWarmUp) << " bytes over " << kRebuilds << " rebuilds";
}
