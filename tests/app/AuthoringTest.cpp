// The authoring mode (--dev): the silent authoring clock on a scripted time
// source, and the session's loop driven by key presses pushed into SDL's
// event pump, drawing into the hidden test context. No sleeps: every frame's
// time is set by the test.
#include "app/Authoring.h"
#include "app/MainLoop.h"
#include "app/PlaybackClock.h"
#include "app/Session.h"
#include "audio/MusicPlayer.h"
#include "platform/Gl.h"
#include "platform/Platform.h"
#include "platform/System.h"
#include "support/GlTest.h"
#include "support/TempFolder.h"
#include "timeline/Demo.h"
#include "timeline/Production.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace {

// ---- the silent authoring clock

TEST(SilentAuthoringClock, PausesResumesAndSeeksExactlyOnItsSource) {
    double now = 50.0;
    std::unique_ptr<app::AuthoringClock> clock = app::makeSilentAuthoringClock(3.0, [&now] { return now; });
    EXPECT_EQ(clock->seconds(), 0.0);
    clock->start();
    now = 50.5;
    EXPECT_DOUBLE_EQ(clock->seconds(), 0.5);
    clock->pause();
    now = 52.0;  // time paused does not count
    EXPECT_DOUBLE_EQ(clock->seconds(), 0.5);
    EXPECT_TRUE(clock->paused());
    clock->resume();
    now = 52.25;
    EXPECT_DOUBLE_EQ(clock->seconds(), 0.75);

    // A seek lands exactly on its target and runs on from there; a source
    // stepping back does not move the clock back between seeks.
    clock->seek(2.0);
    EXPECT_DOUBLE_EQ(clock->seconds(), 2.0);
    now = 52.5;
    EXPECT_DOUBLE_EQ(clock->seconds(), 2.25);
    now = 52.4;
    EXPECT_DOUBLE_EQ(clock->seconds(), 2.25);
    clock->seek(0.5);  // backwards is a seek, not a step back
    EXPECT_DOUBLE_EQ(clock->seconds(), 0.5);

    // Clamped to the track; at its end the clock holds there, paused, and
    // never ends the run.
    clock->seek(-4.0);
    EXPECT_DOUBLE_EQ(clock->seconds(), 0.0);
    clock->seek(99.0);
    EXPECT_DOUBLE_EQ(clock->seconds(), 3.0);
    EXPECT_TRUE(clock->paused());
    EXPECT_FALSE(clock->ended());
    clock->seek(2.9);
    clock->resume();
    now = 60.0;
    EXPECT_DOUBLE_EQ(clock->seconds(), 3.0);
    EXPECT_TRUE(clock->paused());
    EXPECT_FALSE(clock->ended());
}

TEST(SilentAuthoringClock, ASeekBeforeTheStartIsWhereItStarts) {
    double now = 10.0;
    std::unique_ptr<app::AuthoringClock> clock = app::makeSilentAuthoringClock(3.0, [&now] { return now; });
    clock->seek(1.5);
    EXPECT_DOUBLE_EQ(clock->seconds(), 1.5);
    now = 11.0;
    clock->start();
    now = 11.5;
    EXPECT_DOUBLE_EQ(clock->seconds(), 2.0);
}

// ---- the loop under the author's keys

// Three scenes over the 3 s track, each clearing the picture to one colour:
// blue in [0, 0.5) and [1, 1.5), red from 1.5, green from 2.5.
const char* const kScript = R"(<script>
<eventlists num="2"><l name="always" num="1"><e start="0" length="1000" vol="1"/></l>
<l name="early" num="2"><e start="0" length="0.5" vol="1"/><e start="1" length="0.5" vol="1"/></l></eventlists>
<scenes num="3">
<s name="first" type="Scene01" start="0" length="1.5"><effects num="1">
  <effect name="blue" type="effectclearbuffer" eventlist="early"><params num="1">
    <param name="color" r="0" g="0" b="1" a="1"/></params></effect></effects></s>
<s name="second" type="Scene01" start="1.5" length="1"><effects num="1">
  <effect name="red" type="effectclearbuffer" eventlist="always"><params num="1">
    <param name="color" r="1" g="0" b="0" a="1"/></params></effect></effects></s>
<s name="third" type="Scene01" start="2.5" length="10"><effects num="1">
  <effect name="green" type="effectclearbuffer" eventlist="always"><params num="1">
    <param name="color" r="0" g="1" b="0" a="1"/></params></effect></effects></s>
</scenes></script>)";

constexpr double kTrackSeconds = 3.0;
constexpr double kFrame = 1.0 / 60.0;
constexpr double kWatchStep = app::kWatchInterval;  // the next look at the files
constexpr double kRest = app::kSeekRest;            // the seek keys have rested
const testsupport::Rgba kBlue{0, 0, 255, 255};
const testsupport::Rgba kRed{255, 0, 0, 255};
const testsupport::Rgba kGreen{0, 255, 0, 255};

void pushKey(SDL_Keycode key, Uint16 mod = KMOD_NONE, bool release = true) {
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    if (!release) return;
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

fs::path& productionFolder() {
    static fs::path folder;
    return folder;
}

// The production the authoring mode rebuilds and reloads and its session,
// made once for the whole test program as the program's entry makes them
// for a run.
struct Run {
    timeline::Production production;
    app::Session session{production};
};
Run& run() {
    static Run r;
    return r;
}
timeline::Production& production() { return run().production; }

// Writes the script; each version gets a later time than the last, so the
// watcher sees every write whatever the file system's time resolution.
void writeScript(const std::string& text) {
    static int version = 0;
    const fs::path path = productionFolder() / "script.xml";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(++version));
}

// The session is started once for the whole program, as --dev starts it.
app::Session& loadedSession() {
    fs::path& folder = productionFolder();
    if (folder.empty()) {
        // A folder of this test program's own, removed when it ends.
        static const testsupport::TempFolder made("morun_authoring_");
        folder = made.root();
        fs::copy_file(testsupport::fixturePath("audio/tone3s.mp3"), folder / "tevino.mp3",
                      fs::copy_options::overwrite_existing);
        writeScript(kScript);
        production().setFolder(folder.string());
        platform::setPausesEnabled(false);
        run().session.startUp(app::StartMode::Authoring);
        platform::setPausesEnabled(true);
    }
    return run().session;
}

class AuthoringRun : public testsupport::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        session = &loadedSession();
        ASSERT_EQ(production().demo().getSceneCount(), 3);
        auto scripted = app::makeSilentAuthoringClock(kTrackSeconds, [this] { return now; });
        clock = scripted.get();
        session->setClock(std::move(scripted));
        hooks = app::productionHooks(production());
        hooks.rebuild = [this] {
            ++rebuilds;
            production().rebuild();
        };
        authoring = std::make_unique<app::Authoring>(*session, *clock, hooks);
        settings.authoring = true;
        settings.authoringState = authoring.get();
        settings.now = [this] { return now; };
        app::clearKeyPresses();
    }
    void TearDown() override {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        app::clearKeyPresses();
        GlTest::TearDown();
    }
    // Advances the scripted time, then runs one turn of the loop (the events
    // pushed so far, then one frame); the frames drawn (0 while holding).
    std::int64_t frame(double advance = 0.0) {
        now += advance;
        settings.turnLimit = 1;
        return app::runLoop(*session, settings);
    }
    float t() { return session->pictureTime(); }
    testsupport::Rgba centre() { return testsupport::readPixel(320, 240); }

    double now = 1000.0;
    int rebuilds = 0;
    app::Session* session = nullptr;
    app::AuthoringClock* clock = nullptr;
    app::ProductionHooks hooks;
    std::unique_ptr<app::Authoring> authoring;
    app::LoopSettings settings;
};

// With a sound device (SDL's dummy driver) the sound follows the authoring
// clock: read only where the player's position is exact (right after a seek,
// while paused), never against the device's pace.
class MusicAuthoring : public testsupport::GlTest {};

TEST_F(MusicAuthoring, TheTrackFollowsPausesAndSeeksExactly) {
    app::Session& session = loadedSession();
    if (!session.withSound()) GTEST_SKIP() << "no sound device (SDL's dummy driver is set by the test run)";
    audio::MusicPlayer& player = audio::musicPlayer();
    ASSERT_TRUE(player.keepDecoded());
    std::unique_ptr<app::AuthoringClock> clock = app::makeMusicAuthoringClock();
    EXPECT_DOUBLE_EQ(clock->length(), session.trackSeconds());
    clock->seek(1.0);  // before the start: where it starts
    clock->pause();
    clock->start();
    EXPECT_TRUE(player.paused());
    EXPECT_EQ(clock->seconds(), 1.0);
    clock->seek(2.5);
    EXPECT_TRUE(clock->paused());
    EXPECT_EQ(clock->seconds(), 2.5);
    EXPECT_EQ(clock->seconds(), 2.5);  // held
    clock->resume();
    EXPECT_FALSE(player.paused());
    clock->seek(0.75);  // playing: from the target on
    EXPECT_GE(clock->seconds(), 0.75);
    clock->pause();
    clock->seek(-3.0);  // below the start: the start
    EXPECT_EQ(clock->seconds(), 0.0);
    clock->resume();

    // Past the end: held at the end, paused, and the run does not end.
    clock->seek(99.0);
    EXPECT_TRUE(clock->paused());
    EXPECT_FLOAT_EQ(static_cast<float>(clock->seconds()), static_cast<float>(clock->length()));
    EXPECT_FALSE(clock->ended());
    clock->resume();  // nothing to play at the end
    EXPECT_TRUE(clock->paused());
    clock->seek(1.5);
    EXPECT_TRUE(clock->paused());
    EXPECT_EQ(clock->seconds(), 1.5);
    clock->resume();
    EXPECT_FALSE(clock->paused());
    clock->pause();
}

TEST_F(AuthoringRun, SpacePausesAndResumesAndSeeksLandOnTheirTargets) {
    ASSERT_EQ(frame(), 1);
    EXPECT_FLOAT_EQ(t(), 0.2f);
    EXPECT_EQ(centre(), kBlue);
    ASSERT_EQ(frame(0.5), 1);
    EXPECT_FLOAT_EQ(t(), 0.7f);

    pushKey(SDLK_SPACE);
    EXPECT_EQ(frame(0.5), 0);  // paused as the key is seen: at t = 1.2
    EXPECT_FLOAT_EQ(t(), 1.2f);
    EXPECT_EQ(frame(5.0), 0);  // nothing drawn, nothing moves
    EXPECT_FLOAT_EQ(t(), 1.2f);
    pushKey(SDLK_SPACE);
    EXPECT_EQ(frame(3.0), 1);
    EXPECT_FLOAT_EQ(t(), 1.2f);
    frame(0.25);
    EXPECT_FLOAT_EQ(t(), 1.45f);

    // t moves at once; the rebuild waits until the keys rest.
    pushKey(SDLK_RIGHT);
    frame();
    EXPECT_FLOAT_EQ(t(), 2.45f);
    EXPECT_EQ(centre(), kRed);
    EXPECT_EQ(rebuilds, 0);
    pushKey(SDLK_LEFT);
    frame();
    EXPECT_FLOAT_EQ(t(), 1.45f);
    frame(kRest);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_FLOAT_EQ(t(), 1.7f);

    // Past the end: held there, paused, the run goes on (the last picture
    // drawn, and again once rebuilt).
    pushKey(SDLK_RIGHT, KMOD_LSHIFT);
    EXPECT_EQ(frame(), 1);
    EXPECT_FLOAT_EQ(t(), 3.2f);
    EXPECT_EQ(centre(), kGreen);
    EXPECT_EQ(frame(1.0), 1);
    EXPECT_EQ(rebuilds, 2);
    EXPECT_EQ(frame(1.0), 0);
    EXPECT_FLOAT_EQ(t(), 3.2f);
    // A seek while paused draws the target and stays paused.
    pushKey(SDLK_LEFT);
    EXPECT_EQ(frame(), 1);
    EXPECT_FLOAT_EQ(t(), 2.2f);
    EXPECT_EQ(frame(1.0), 1);
    EXPECT_EQ(frame(1.0), 0);
    EXPECT_FLOAT_EQ(t(), 2.2f);
    // Below the start: the start.
    pushKey(SDLK_LEFT, KMOD_RSHIFT);
    EXPECT_EQ(frame(), 1);
    EXPECT_FLOAT_EQ(t(), 0.2f);
    // Home restarts, playing.
    pushKey(SDLK_HOME);
    frame();
    frame(0.5);
    EXPECT_FLOAT_EQ(t(), 0.7f);
    EXPECT_FALSE(clock->paused());
}

// A seek back starts the timeline afresh: the blue clear's list has moved
// on to its second event, and only a fresh list finds the first again.
TEST_F(AuthoringRun, ASeekBackDrawsWhatAFreshStartDraws) {
    frame();
    EXPECT_EQ(centre(), kBlue);
    pushKey(SDLK_RIGHT);
    frame();
    EXPECT_FLOAT_EQ(t(), 1.2f);
    EXPECT_EQ(centre(), kBlue);
    glClearColor(1, 1, 1, 1);  // anything but blue where nothing clears
    glClear(GL_COLOR_BUFFER_BIT);
    pushKey(SDLK_HOME);
    frame();
    EXPECT_FLOAT_EQ(t(), 0.2f);
    EXPECT_EQ(centre(), kBlue);
}

// The production's files edited while the run goes on: the script is read
// again in place and t stays; a script that no longer loads keeps the
// running timeline and prints the checker's findings.
TEST_F(AuthoringRun, AnEditedScriptIsReloadedInPlaceAndABrokenOneRefused) {
    frame();
    pushKey(SDLK_SPACE);
    EXPECT_EQ(frame(), 0);  // paused at t = 0.2
    EXPECT_EQ(centre(), kBlue);

    std::string yellow = kScript;
    const std::string blue = R"(r="0" g="0" b="1")";
    yellow.replace(yellow.find(blue), blue.size(), R"(r="1" g="1" b="0" )");
    writeScript(yellow);
    testing::internal::CaptureStderr();
    EXPECT_EQ(frame(kWatchStep), 1);  // paused, but the reload is drawn
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FLOAT_EQ(t(), 0.2f);
    EXPECT_EQ(centre(), (testsupport::Rgba{255, 255, 0, 255}));
    EXPECT_EQ(authoring->reloads(), 1);
    EXPECT_NE(err.find("morun: reloaded "), std::string::npos) << err;

    writeScript("<script><scenes><s type=\"Scene01\" start=\"0\"");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(frame(kWatchStep), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(authoring->reloads(), 2);
    EXPECT_NE(out.find("script.xml:"), std::string::npos) << out;
    EXPECT_NE(out.find(": error: "), std::string::npos) << out;
    EXPECT_NE(err.find("not reloaded"), std::string::npos) << err;
    // The running timeline is the edited one, still at t.
    pushKey(SDLK_SPACE);
    EXPECT_EQ(frame(), 1);
    EXPECT_FLOAT_EQ(t(), 0.2f);
    EXPECT_EQ(centre(), (testsupport::Rgba{255, 255, 0, 255}));
    EXPECT_EQ(production().demo().getSceneCount(), 3);

    // Mended: read again, at the same t.
    pushKey(SDLK_SPACE);
    frame();
    writeScript(kScript);
    testing::internal::CaptureStderr();
    EXPECT_EQ(frame(kWatchStep), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(authoring->reloads(), 3);
    EXPECT_FLOAT_EQ(t(), 0.2f);
    EXPECT_EQ(centre(), kBlue);
}

// With a tempo on the script's root (120 BPM, beat 0 at t 0.2): Ctrl+arrows
// step along the beats (bars with Shift), Alt puts a mark on the nearest
// beat, the status line counts bars; Tab walks the event lists both ways.
TEST_F(AuthoringRun, BeatKeysFollowTheScriptsTempoAndTabSelectsTheList) {
    std::string withTempo = kScript;
    withTempo.replace(0, std::strlen("<script>"), "<script bpm=\"120\" beat-offset=\"0.2\">");
    writeScript(withTempo);
    testing::internal::CaptureStderr();
    frame(kWatchStep);
    testing::internal::GetCapturedStderr();
    pushKey(SDLK_SPACE);
    frame();
    const double start = t();  // paused: t stays
    struct Step {
        SDL_Keycode key;
        Uint16 mod;
        double expected;  // t after it, relative to beat 0
    };
    const double beat0 = 0.2;
    const Step steps[] = {
        {SDLK_RIGHT, KMOD_LCTRL, 0.5},  {SDLK_RIGHT, KMOD_LCTRL, 1.0},  {SDLK_LEFT, KMOD_RCTRL, 0.5},
        {SDLK_RIGHT, KMOD_LCTRL | KMOD_LSHIFT, 2.0},  {SDLK_LEFT, KMOD_LCTRL | KMOD_LSHIFT, 0.0},
        {SDLK_RIGHT, KMOD_NONE, 1.0},  // without Ctrl: a second, as ever
    };
    EXPECT_GE(start, beat0);
    for (const Step& step : steps) {
        pushKey(step.key, step.mod);
        frame();
        EXPECT_NEAR(t(), beat0 + step.expected, 1e-5) << step.expected;
    }
    EXPECT_NE(authoring->status(beat0 + 2.3, 60.0).find("at t 2.50 s | bar 2.1.3 | "), std::string::npos)
        << authoring->status(beat0 + 2.3, 60.0);

    // Alt+[ / Alt+] at t 1.2 and 2.0 (half a beat from either side): marks on the beats.
    authoring->seekTo(beat0 + 0.9);
    pushKey(SDLK_LEFTBRACKET, KMOD_LALT);
    frame();
    authoring->seekTo(beat0 + 1.8);
    pushKey(SDLK_RIGHTBRACKET, KMOD_RALT);
    frame();
    EXPECT_NEAR(authoring->loopFrom(), beat0 + 1.0, 1e-9);
    EXPECT_NEAR(authoring->loopTo(), beat0 + 2.0, 1e-9);
    pushKey(SDLK_PAGEDOWN, KMOD_LALT);  // Alt with any other key does nothing
    frame();
    EXPECT_NEAR(t(), beat0 + 1.8, 1e-5);

    // The first list at start; Tab, Shift+Tab, round the two lists.
    EXPECT_EQ(authoring->selectedList(), 0u);
    for (const auto& [mod, expected] : {std::pair<Uint16, std::size_t>{KMOD_NONE, 1}, {KMOD_NONE, 0},
                                        {KMOD_LSHIFT, 1}, {KMOD_LSHIFT, 0}}) {
        pushKey(SDLK_TAB, mod);
        frame();
        EXPECT_EQ(authoring->selectedList(), expected);
    }
    pushKey(SDLK_TAB);
    frame();
    EXPECT_NE(authoring->status(1.0, 60.0).find(" | cues: early"), std::string::npos);

    pushKey(SDLK_SPACE);
    writeScript(kScript);
    testing::internal::CaptureStderr();
    frame(kWatchStep);
    testing::internal::GetCapturedStderr();
}

TEST_F(AuthoringRun, PageKeysJumpBetweenSceneStarts) {
    frame();
    pushKey(SDLK_PAGEDOWN);
    frame();
    EXPECT_FLOAT_EQ(t(), 1.5f);
    EXPECT_EQ(centre(), kRed);
    pushKey(SDLK_PAGEDOWN);
    frame();
    EXPECT_FLOAT_EQ(t(), 2.5f);
    EXPECT_EQ(centre(), kGreen);
    pushKey(SDLK_PAGEDOWN);  // no later scene: nothing happens
    frame();
    EXPECT_FLOAT_EQ(t(), 2.5f);
    EXPECT_EQ(rebuilds, 0);  // the keys have not rested yet

    // Just after a start, Page Up goes to the one before; later in a scene,
    // to its own start.
    pushKey(SDLK_PAGEUP);
    frame();
    EXPECT_FLOAT_EQ(t(), 1.5f);
    frame(0.75);
    pushKey(SDLK_PAGEUP);
    frame();
    EXPECT_FLOAT_EQ(t(), 1.5f);
    // Within the first scene: the production's start.
    pushKey(SDLK_PAGEUP);
    frame();
    EXPECT_FLOAT_EQ(t(), 0.2f);
    pushKey(SDLK_PAGEUP);
    frame();
    EXPECT_FLOAT_EQ(t(), 0.2f);
    // The presses before the 0.75 s the keys rested, and those after: one
    // rebuild each, for its last target.
    frame(kRest);
    EXPECT_EQ(rebuilds, 2);
    EXPECT_FLOAT_EQ(t(), 0.45f);
    EXPECT_EQ(centre(), kBlue);
}

// Presses faster than the frames, through SDL's event queue: all of them in
// one turn, then more on later turns before the keys rest. t follows every
// press; the timeline is rebuilt once, for the last target.
TEST_F(AuthoringRun, ABurstOfSeekKeysRebuildsOnceForTheLastTarget) {
    frame();
    pushKey(SDLK_SPACE);
    EXPECT_EQ(frame(), 0);  // paused at 0.2: t stays where the presses put it
    for (int i = 0; i < 17; ++i) pushKey(SDLK_RIGHT);
    pushKey(SDLK_RIGHT, KMOD_LSHIFT);  // past the end: 3.2
    pushKey(SDLK_LEFT);
    pushKey(SDLK_LEFT);
    EXPECT_EQ(frame(), 1);
    EXPECT_FLOAT_EQ(t(), 1.2f);
    EXPECT_EQ(rebuilds, 0);
    pushKey(SDLK_RIGHT);
    EXPECT_EQ(frame(kRest / 2), 1);
    EXPECT_FLOAT_EQ(t(), 2.2f);
    pushKey(SDLK_LEFT);
    EXPECT_EQ(frame(kRest / 2), 1);
    EXPECT_EQ(rebuilds, 0);
    // Rested: one rebuild, drawn; a fresh timeline at 1.2 (the first scene's blue).
    EXPECT_EQ(frame(kRest), 1);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_FLOAT_EQ(t(), 1.2f);
    EXPECT_EQ(centre(), kBlue);
    EXPECT_EQ(frame(1.0), 0);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_TRUE(clock->paused());
}

// Paused, the status line still comes once a second and says so; the frame
// rate after the pause counts only the frames drawn since.
TEST_F(AuthoringRun, TheStatusGoesOnWhilePausedAndTheRateCountsDrawnFrames) {
    frame();
    pushKey(SDLK_SPACE);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 21; ++i) EXPECT_EQ(frame(0.1), 0);  // 2.1 s held, paused at 0.3
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "morun: paused at t 0.30 s | scenes: first | effects: blue | cues: always\n"
                   "morun: paused at t 0.30 s | scenes: first | effects: blue | cues: always\n");

    pushKey(SDLK_SPACE);
    EXPECT_EQ(frame(5.0), 1);  // resumed after a long hold
    testing::internal::CaptureStderr();
    for (int i = 0; i < 62; ++i) frame(kFrame);
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(" | 60 fps | "), std::string::npos) << err;
    EXPECT_EQ(err.find(" | 0 fps"), std::string::npos) << err;
}

TEST_F(AuthoringRun, TheLoopRegionPlaysBetweenItsMarksInEitherOrder) {
    frame();
    frame(0.5);  // t = 0.7
    pushKey(SDLK_LEFTBRACKET);
    frame(0.5);  // the mark at 1.2: the key is seen after the time moved
    pushKey(SDLK_RIGHTBRACKET);
    frame(0.5);  // 1.7
    pushKey(SDLK_l);
    frame();
    ASSERT_TRUE(authoring->looping());
    EXPECT_DOUBLE_EQ(authoring->loopFrom(), 1.2);
    EXPECT_DOUBLE_EQ(authoring->loopTo(), 1.7);
    // Reaching the region's end: back to its start.
    EXPECT_FLOAT_EQ(t(), 1.2f);
    frame(0.25);
    EXPECT_FLOAT_EQ(t(), 1.45f);
    frame(0.25);
    EXPECT_FLOAT_EQ(t(), 1.2f);

    // [ after ]: the region runs between the marks whichever came first.
    pushKey(SDLK_l);
    frame();
    EXPECT_FALSE(authoring->looping());
    pushKey(SDLK_RIGHTBRACKET);  // at 1.2
    frame();
    frame(0.5);
    pushKey(SDLK_LEFTBRACKET);  // at 1.7
    frame();
    EXPECT_DOUBLE_EQ(authoring->loopFrom(), 1.2);
    EXPECT_DOUBLE_EQ(authoring->loopTo(), 1.7);
    pushKey(SDLK_l);
    frame(0.25);
    EXPECT_FLOAT_EQ(t(), 1.2f);

    // L toggles; a region shorter than the shortest loop is not looped.
    pushKey(SDLK_l);
    frame();
    EXPECT_FALSE(authoring->looping());
    pushKey(SDLK_LEFTBRACKET);
    pushKey(SDLK_RIGHTBRACKET);
    testing::internal::CaptureStderr();
    pushKey(SDLK_l);
    frame();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(authoring->looping());
    EXPECT_NE(err.find("not looping"), std::string::npos) << err;

    // A region reaching the track's end loops from the end, where the clock holds.
    pushKey(SDLK_LEFTBRACKET);
    frame();
    const double from = authoring->loopFrom();
    authoring->seekTo(3.0);  // the other mark: past the end, clamped
    pushKey(SDLK_RIGHTBRACKET);
    frame();
    pushKey(SDLK_l);
    frame(5.0);
    EXPECT_TRUE(authoring->looping());
    EXPECT_FLOAT_EQ(t(), static_cast<float>(from));
    EXPECT_FALSE(clock->paused());
}

// A tap (press and release taken between two frames) quits as a held key
// does: the press is latched, not read from the key's state.
TEST_F(AuthoringRun, EscapeStillQuits) {
    frame();
    pushKey(SDLK_ESCAPE);
    settings.turnLimit = 50;
    EXPECT_EQ(app::runLoop(*session, settings), 0);
    pushKey(SDLK_ESCAPE, KMOD_NONE, false);
    EXPECT_EQ(app::runLoop(*session, settings), 0);
    pushKey(SDLK_ESCAPE);  // released again for the tests after
    frame();
}

TEST_F(AuthoringRun, TheStatusNamesTimeScenesEffectsAndFrameRate) {
    EXPECT_EQ(authoring->status(1.7, 59.6), "t 1.70 s | 60 fps | scenes: second | effects: red | cues: always");
    EXPECT_EQ(authoring->status(0.25, 12.0), "t 0.25 s | 12 fps | scenes: first | effects: blue | cues: always");

    // Once a second of the caller's time, with the frames counted meanwhile.
    frame();
    for (int i = 0; i < 30; ++i) frame(kFrame);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 32; ++i) frame(kFrame);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("morun: t 1.2"), std::string::npos) << err;
    EXPECT_NE(err.find(" | 60 fps | scenes: first | effects: blue"), std::string::npos) << err;
}

}  // namespace
