// The program as a user runs it: the production checker's output and exit
// code, and a live run on a machine without a sound device.
#include "app/PlaybackClock.h"
#include "app/Session.h"
#include "audio/Mp3Decoder.h"
#include "timeline/Production.h"

#include "platform/System.h"
#include "support/GlTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The lines of a program's output; a Windows program ends them with CR LF.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

// A live run on a machine without a sound device: GL through the video driver
// that needs no visible display, and a sound driver that does not exist.
Environment withoutSound() {
    return {{"SDL_VIDEODRIVER", std::string(platform::hiddenGlVideoDriver())}, {"SDL_AUDIODRIVER", "no_such_driver"}};
}

constexpr int kRunLimitSeconds = 120;

class Program {
public:
    Program() : root_(platform::pathFromUtf8(platform::makeTempDir("morun_program_"))) {
        fs::create_directories(root_ / "data");
    }
    ~Program() { fs::remove_all(root_); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    fs::path data() const { return root_ / "data"; }
    // Runs the program with `arguments` in `environment`; returns the exit
    // code (-1 when it did not start, crashed or ran past the limit).
    int operator()(const std::vector<std::string>& arguments, const Environment& environment = {}) {
        std::vector<std::string> args = {MORUN_BINARY};
        args.insert(args.end(), arguments.begin(), arguments.end());
        platform::RunLimits limits;
        limits.timeoutSeconds = kRunLimitSeconds;
        limits.environment = environment;
        limits.errorFile = (root_ / "err.txt").string();
        const platform::RunOutcome outcome = platform::runProgram(args, (root_ / "out.txt").string(), limits);
        out = readFile(root_ / "out.txt");
        err = readFile(root_ / "err.txt");
        if (!outcome.started) err += "not started: " + outcome.startError + "\n";
        if (outcome.started && !outcome.finished) err += "killed after " + std::to_string(kRunLimitSeconds) + " s\n";
        if (outcome.crashed) err += "crashed: " + outcome.crash + "\n";
        return outcome.finished && !outcome.crashed ? outcome.exitCode : -1;
    }
    std::string out, err;

private:
    fs::path root_;
};

}  // namespace

TEST(ProgramCheck, TheBundledProductionIsCleanAndAFaultyOneExitsOne) {
    Program clean;
    EXPECT_EQ(clean({"--check", std::string(MORUN_SOURCE_DIR) + "/data"}), 0) << clean.out << clean.err;
    EXPECT_EQ(clean.out, "");

    Program faulty;
    fs::copy_file(testsupport::fixturePath("audio/tone3s.mp3"), faulty.data() / "tevino.mp3");
    std::ofstream(faulty.data() / "script.xml") << "<script>\n<eventlists/>\n<scenes>\n"
                                                   "<s type=\"Scene01\" start=\"0\" length=\"1\"><effects>\n"
                                                   "<effect type=\"effecttest\" eventlist=\"missing\"/>\n"
                                                   "</effects></s>\n</scenes>\n</script>\n";
    // The folder from --data, as the live run would read it.
    EXPECT_EQ(faulty({"--data", faulty.data().string(), "--check"}), 1) << faulty.err;
    // The script's path as the program forms it from the data folder.
    const std::string script = faulty.data().string() + "/script.xml";
    const std::vector<std::string> expected = {
        script + ":5: error: event list \"missing\" is not defined: effect \"\" is never on",
    };
    EXPECT_EQ(lines(faulty.out), expected) << faulty.out;

    // Warnings alone exit 0.
    std::ofstream(faulty.data() / "script.xml") << "<script><eventlists/><scenes num=\"2\"/></script>\n";
    EXPECT_EQ(faulty({"--check", faulty.data().string()}), 0) << faulty.err;
    EXPECT_EQ(lines(faulty.out), std::vector<std::string>{script + ":1: warning: num=\"2\" but 0 scenes follow (only the loading bar uses it)"});
}

// --check without a folder checks the one a run from the same place plays:
// ./data where there is one, else the bundled production; its first line
// names it. A folder that is none is one error.
TEST(ProgramCheck, WithoutAFolderChecksWhatTheRunWouldPlay) {
    Program faulty;
    std::ofstream(faulty.data() / "script.xml") << "<script><eventlists/><scenes/></script>\n";  // no track: an error
    // The bundled production's folder, named before the working folder
    // changes (under Wine the source folder is a path of the starting drive).
    const fs::path bundled = fs::weakly_canonical(fs::path(MORUN_SOURCE_DIR) / "data");
    const fs::path before = fs::current_path();
    struct Back {
        fs::path dir;
        ~Back() { fs::current_path(dir); }
    } back{before};

    fs::current_path(faulty.data() / "..");  // beside data/
    EXPECT_EQ(faulty({"--check"}), 1) << faulty.err;
    std::vector<std::string> err = lines(faulty.err);
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.front(), "morun: checking the production in data");
    EXPECT_EQ(lines(faulty.out), std::vector<std::string>{"data/tevino.mp3:0: error: missing: the program draws one frame and ends"});

    fs::current_path(faulty.data());  // no data/ here: the bundled production, as the run plays it
    EXPECT_EQ(faulty({"--check"}), 0) << faulty.out << faulty.err;
    err = lines(faulty.err);
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.front(), "morun: checking the production in " + platform::utf8FromPath(bundled));
    EXPECT_EQ(faulty.out, "");

    for (const std::string& dir : {(faulty.data() / "none").string(), (faulty.data() / "script.xml").string()}) {
        EXPECT_EQ(faulty({"--check", dir}), 1) << faulty.err;
        ASSERT_EQ(lines(faulty.out).size(), 1u) << faulty.out;
        EXPECT_EQ(lines(faulty.out).front().rfind(dir + ":0: error: ", 0), 0u) << faulty.out;
    }
}

// A scene that starts late in the 3 s track: the cube scene writes its first
// time to the debug output, so the run shows it got that far.
TEST(ProgramWithoutSound, PlaysTheTrackSilentlyToItsEndAndExitsZero) {
    Program run;
    fs::copy_file(testsupport::fixturePath("audio/tone3s.mp3"), run.data() / "tevino.mp3");
    std::ofstream(run.data() / "script.xml") << "<script><scenes><s name=\"late\" type=\"SceneTest\" start=\"2.5\" "
                                                "length=\"10\"/></scenes></script>\n";
    ASSERT_EQ(run({"--windowed", "--debug-output", "--data", run.data().string()}, withoutSound()), 0)
        << run.err;
    int noDeviceLines = 0;
    double firstLate = -1.0;
    for (const std::string& line : lines(run.err)) {
        if (line.rfind("morun: no sound device", 0) == 0) {
            ++noDeviceLines;
            EXPECT_NE(line.find("playing in silence"), std::string::npos) << line;
        }
        const std::size_t at = line.find("starting scene on ");
        if (at != std::string::npos) firstLate = std::atof(line.c_str() + at + 18);
    }
    EXPECT_EQ(noDeviceLines, 1) << run.err;
    // Drawn from 2.5 s on, and never past the end of the pictures (3.2 s).
    EXPECT_GE(firstLate, 2.5) << run.err;
    EXPECT_LE(firstLate, 3.2 + 1e-4) << run.err;
}

TEST(ProgramWithoutSound, WithoutAPlayableTrackTheRunStillEndsAtTheFirstFrame) {
    Program run;
    std::ofstream(run.data() / "tevino.mp3") << std::string(2048, 'x');
    EXPECT_EQ(run({"--windowed", "--data", run.data().string()}, withoutSound()), 0)
        << run.err;
    EXPECT_EQ(run.err.find("no sound device"), std::string::npos) << run.err;
}

// A --data folder that is not there is refused before anything is shown, in
// every mode; a folder without a script plays the track over nothing and
// says so.
TEST(ProgramData, AMissingFolderIsRefusedAndAMissingScriptIsNamed) {
    Program run;
    const std::string missing = (run.data() / "none").string();
    std::ofstream(run.data() / "file") << "x";
    const std::string file = (run.data() / "file").string();
    const fs::path out = run.data() / "out";
    struct Case {
        std::vector<std::string> options;
        std::string says;
    };
    const Case cases[] = {
        {{"--windowed", "--data", missing}, "does not exist"},
        {{"--dev", "--windowed", "--data", missing}, "does not exist"},
        {{"--capture", out.string(), "--data", missing}, "does not exist"},
        {{"--video", (run.data() / "v.mp4").string(), "--data", file}, "is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.front());
        EXPECT_EQ(run(c.options, withoutSound()), 1) << run.err;
        EXPECT_EQ(lines(run.err).size(), 1u) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(out));
    }

    // No script: the 3 s track plays over nothing, and one line says so.
    fs::copy_file(testsupport::fixturePath("audio/tone3s.mp3"), run.data() / "tevino.mp3");
    ASSERT_EQ(run({"--windowed", "--data", run.data().string()}, withoutSound()), 0) << run.err;
    const std::string script = run.data().string() + "/script.xml";
    EXPECT_NE(run.err.find("cannot read " + script), std::string::npos) << run.err;
}

// --verbose says what the run does and nothing of the readers' debug output.
TEST(ProgramWithoutSound, VerboseNamesTheFolderTheGlAndTheSizes) {
    Program run;
    fs::copy_file(testsupport::fixturePath("audio/tone3s.mp3"), run.data() / "tevino.mp3");
    std::ofstream(run.data() / "script.xml") << "<script><scenes><s name=\"late\" type=\"SceneTest\" start=\"2.5\" "
                                                "length=\"10\"/></scenes></script>\n";
    ASSERT_EQ(run({"--windowed", "--verbose", "--data", run.data().string()}, withoutSound()), 0) << run.err;
    EXPECT_NE(run.err.find("morun: reading the production from " + run.data().string()), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("morun: GL renderer "), std::string::npos) << run.err;
    // The window's size depends on the display it opens on (640 x 480
    // without one); the picture is the largest 4:3 one inside it.
    std::smatch size;
    ASSERT_TRUE(std::regex_search(run.err, size, std::regex("morun: drawable (\\d+)x(\\d+), picture (\\d+)x(\\d+)")))
        << run.err;
    const int drawableW = std::stoi(size[1]), drawableH = std::stoi(size[2]);
    const int pictureW = std::stoi(size[3]), pictureH = std::stoi(size[4]);
    EXPECT_EQ(pictureW * 3, pictureH * 4) << run.err;
    EXPECT_TRUE(pictureW <= drawableW && pictureH <= drawableH && (pictureW == drawableW || pictureH == drawableH))
        << run.err;
    EXPECT_NE(run.err.find(" frames/s, frame time p50 "), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("starting scene on "), std::string::npos) << run.err;
}

// The sound devices and the displays as SDL's dummy sound driver (one
// device) and its offscreen video driver (one display) have them; a name or
// a number that is not there is one line naming what is, and exit code 2,
// before any window opens.
TEST(ProgramStage, ListsTheDevicesAndDisplaysAndRefusesOnesNotThere) {
    const Environment dummy = {{"SDL_AUDIODRIVER", "dummy"}, {"SDL_VIDEODRIVER", std::string(platform::hiddenGlVideoDriver())}};
    Program run;
    ASSERT_EQ(run({"--list-audio-devices"}, dummy), 0) << run.err;
    const std::vector<std::string> devices = lines(run.out);
    ASSERT_EQ(devices.size(), 1u) << run.out;
    EXPECT_FALSE(devices.front().empty());
    ASSERT_EQ(run({"--list-displays"}, dummy), 0) << run.err;
    ASSERT_EQ(lines(run.out).size(), 1u) << run.out;
    EXPECT_EQ(lines(run.out).front().rfind("0: ", 0), 0u) << run.out;

    fs::copy_file(testsupport::fixturePath("audio/tone3s.mp3"), run.data() / "tevino.mp3");
    EXPECT_EQ(run({"--windowed", "--data", run.data().string(), "--audio-device", "No Such Device"}, dummy), 2);
    EXPECT_EQ(lines(run.err), std::vector<std::string>{"morun: no sound device \"No Such Device\"; there are: \"" +
                                                       devices.front() + "\""});
    EXPECT_EQ(run({"--windowed", "--data", run.data().string(), "--display", "1"}, dummy), 2);
    EXPECT_EQ(lines(run.err), std::vector<std::string>{"morun: no display 1; there is 1 (see --list-displays)"});

    // The device that is there, and display 0, play the 3 s track to its end;
    // pictures 500 ms late still end with the sound.
    EXPECT_EQ(run({"--windowed", "--data", run.data().string(), "--audio-device", devices.front(), "--display", "0",
                   "--av-offset", "500"},
                  dummy),
              0)
        << run.err;
}

TEST(SteadyClock, RunsFromStartToTheTrackLengthAndThenEnds) {
    double now = 100.0;
    std::unique_ptr<app::PlaybackClock> clock = app::makeSteadyClock(3.0, [&now] { return now; });
    EXPECT_FALSE(clock->started());
    EXPECT_EQ(clock->seconds(), 0.0);
    EXPECT_FALSE(clock->ended());
    now = 105.0;  // time before the start does not count
    clock->start();
    EXPECT_TRUE(clock->started());
    EXPECT_EQ(clock->seconds(), 0.0);
    now = 106.25;
    EXPECT_DOUBLE_EQ(clock->seconds(), 1.25);
    EXPECT_FALSE(clock->ended());
    now = 106.0;  // a source stepping back does not move the clock back
    EXPECT_DOUBLE_EQ(clock->seconds(), 1.25);
    now = 107.999;
    EXPECT_FALSE(clock->ended());
    now = 108.0;
    EXPECT_TRUE(clock->ended());
    now = 500.0;  // held at the length
    EXPECT_DOUBLE_EQ(clock->seconds(), 3.0);
    EXPECT_TRUE(clock->ended());
}

// --av-offset: the pictures run behind the clock (ahead of it for a negative
// offset), never before the production's start.
TEST(PictureDelay, ThePicturesTimeIsTheClocksLessTheOffset) {
    timeline::Production production;
    app::Session session(production);
    double now = 10.0;
    session.setClock(app::makeSteadyClock(100.0, [&now] { return now; }));
    session.clock().start();
    struct Case {
        double delay, clock, t;
    };
    // In the clock's order: it never goes back.
    for (const Case& c : {Case{0.5, 0.0, 0.0}, Case{0.5, 0.1, 0.0}, Case{0.5, 0.4, 0.1}, Case{0.0, 1.0, 1.2},
                          Case{0.035, 1.0, 1.165}, Case{-0.1, 1.0, 1.3}}) {
        now = 10.0 + c.clock;
        session.setPictureDelay(c.delay);
        EXPECT_NEAR(session.pictureTime(), c.t, 1e-5) << c.delay << " at " << c.clock;
    }
}

// The display lead: t is the heard position when the frame will be seen.
// A smaller forecast never takes t back while the clock runs on; a seek back
// takes it back at once.
TEST(PictureDelay, TheDisplayLeadMovesTOnButNeverBack) {
    timeline::Production production;
    app::Session session(production);
    double now = 0.0;
    std::unique_ptr<app::AuthoringClock> owned = app::makeSilentAuthoringClock(100.0, [&now] { return now; });
    app::AuthoringClock& clock = *owned;
    session.setClock(std::move(owned));
    clock.start();
    struct Step {
        double now, lead, seekTo;  // seekTo < 0: none
        double t;
    };
    const Step steps[] = {
        {1.000, 0.000, -1, 1.200},
        {1.016, 0.030, -1, 1.246},
        {1.020, 0.010, -1, 1.246},  // the forecast fell by more than the clock moved: t holds
        {1.040, 0.010, -1, 1.250},
        {1.050, 0.010, 0.5, 0.710},  // a seek back
    };
    for (const Step& s : steps) {
        now = s.now;
        if (s.seekTo >= 0) clock.seek(s.seekTo);
        session.setDisplayLead(s.lead);
        EXPECT_NEAR(session.pictureTime(), s.t, 1e-5) << "at " << s.now;
    }
}

TEST(SteadyClock, TheTrackIsMeasuredAsThePlayerMeasuresIt) {
    double seconds = 0.0;
    ASSERT_TRUE(audio::measureTrack(testsupport::fixturePath("audio/tone3s.mp3"), seconds));
    EXPECT_NEAR(seconds, 3.0, 1e-3);
    std::string reason;
    EXPECT_FALSE(audio::measureTrack("/nonexistent/morun/tevino.mp3", seconds, &reason));
    EXPECT_FALSE(reason.empty());
}
