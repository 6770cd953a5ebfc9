// The program in its capture modes, run as a user runs it, on small fixture
// productions made by each test.
#include "capture/Capture.h"
#include "app/FrameSchedule.h"
#include "app/Session.h"
#include "audio/Mp3Decoder.h"
#include "audio/PcmTrack.h"
#include "timeline/Motion.h"
#include "timeline/Production.h"

#include "platform/System.h"
#include "support/GlTest.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kToneTrack = "audio/tone3s.mp3";  // 3.000 s
// A hang shows as a run far beyond this; no run here takes more than seconds.
constexpr int kRunLimitSeconds = 300;

struct Image {
    int width = 0, height = 0;
    bool hasAlpha = false;
    std::vector<std::uint8_t> rgba;  // top row first
    testsupport::Rgba at(int x, int yFromTop) const {
        const std::size_t i = (static_cast<std::size_t>(yFromTop) * width + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
};

// Paths go to the program and to the file functions as UTF-8 (folders of
// any length and name, on every system).
std::string utf8(const fs::path& path) { return platform::utf8FromPath(path); }

bool readPng(const fs::path& path, Image& out) {
    std::FILE* file = platform::openFile(utf8(path), "rb");
    if (file == nullptr) return false;
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    bool ok = png_image_begin_read_from_stdio(&image, file) != 0;
    if (ok) {
        out.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
        image.format = PNG_FORMAT_RGBA;
        out.width = static_cast<int>(image.width);
        out.height = static_cast<int>(image.height);
        out.rgba.resize(PNG_IMAGE_SIZE(image));
        ok = png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) != 0;
    }
    png_image_free(&image);
    std::fclose(file);
    return ok;
}

std::string readBytes(const fs::path& path) {
    std::string bytes;
    if (std::FILE* file = platform::openFile(utf8(path), "rb")) {
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.append(chunk, n);
        std::fclose(file);
    }
    return bytes;
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::FILE* file = platform::openFile(utf8(path), "wb");
    ASSERT_NE(file, nullptr) << utf8(path);
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    EXPECT_EQ(std::fclose(file), 0);
}

std::vector<std::string> listFiles(const fs::path& dir) { return platform::listDirectory(utf8(dir)); }

// The length of each folder name on the way down to a deep data folder.
constexpr std::size_t kDeepFolderName = 50;

// A production folder and an output folder of the test's own.
// Both lie in a folder named `folder` (UTF-8) when one is given, nested deep
// enough for the data folder's path to have at least `minDataPathLength`
// characters.
class Production {
public:
    explicit Production(std::size_t minDataPathLength = 0, const std::string& folder = {}) {
        root_ = platform::pathFromUtf8(platform::makeTempDir("morun_capture_"));
        fs::path base = root_;
        if (!folder.empty()) base /= platform::pathFromUtf8(folder);
        while (utf8(base / "data").size() < minDataPathLength) base /= std::string(kDeepFolderName, 'n');
        data_ = base / "data";
        out_ = base / "out";
        EXPECT_TRUE(platform::createDirectories(utf8(data_))) << utf8(data_);
    }
    // A folder left in the temporary folder is harmless.
    ~Production() { platform::removeAll(utf8(root_)); }
    void script(const std::string& text) const { writeBytes(data_ / "script.xml", text); }
    void music(const char* fixture) const {
        writeBytes(data_ / "tevino.mp3", readBytes(platform::pathFromUtf8(testsupport::fixturePath(fixture))));
    }
    fs::path data() const { return data_; }
    fs::path out() const { return out_; }
    fs::path root() const { return root_; }

    // Runs the program (no shell) with its output in log.txt; returns its
    // exit code, -1 when it did not end by itself.
    static platform::RunLimits limits() {
        platform::RunLimits l;
        l.timeoutSeconds = kRunLimitSeconds;
        return l;
    }
    int run(const std::vector<std::string>& options, const platform::RunLimits& limits = Production::limits()) const {
        std::vector<std::string> args = {MORUN_BINARY, "--data", utf8(data_)};
        args.insert(args.end(), options.begin(), options.end());
        const platform::RunOutcome outcome = platform::runProgram(args, utf8(root_ / "log.txt"), limits);
        // How a run that did not end by itself ended, beside the assertion
        // that reports it.
        if (!outcome.started) std::printf("the program did not start: %s\n", outcome.startError.c_str());
        if (outcome.started && !outcome.finished) std::printf("the program was stopped at the time limit\n");
        if (outcome.crashed) std::printf("the program crashed: %s\n", outcome.crash.c_str());
        return outcome.finished && !outcome.crashed ? outcome.exitCode : -1;
    }
    // The program's output, lines ending in "\n" (Windows' text mode writes "\r\n").
    std::string log() const {
        std::string text = readBytes(root_ / "log.txt");
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        return text;
    }

private:
    fs::path root_;
    fs::path data_;
    fs::path out_;
};

// One scene over the whole track: a dark-blue clear on every frame (with
// alpha 0, which the screen never shows) and a white flash from 1.0 s to 1.5 s.
const char* const kFlashScript = R"(<script>
<eventlists num="2">
  <l name="always" num="1"><e start="0" length="1000" vol="1"/></l>
  <l name="flash" num="1"><e start="1.0" length="0.5" vol="1"/></l>
</eventlists>
<scenes num="1"><s name="main" type="Scene01" start="0" length="1000"><effects num="2">
  <effect name="clear" type="effectclearbuffer" eventlist="always"><params num="1">
    <param name="color" r="0" g="0" b="0.5" a="0"/></params></effect>
  <effect name="white" type="effectflash" eventlist="flash"><params num="2">
    <param name="color" r="1" g="1" b="1" a="1"/>
    <param name="blend" src="GL_ONE" dst="GL_ZERO"/></params></effect>
</effects></s></scenes></script>)";

}  // namespace

TEST(CaptureClock, FramesFollowTheTrackFromIntegers) {
    EXPECT_DOUBLE_EQ(app::frameTime(0, 60), 0.2);
    EXPECT_DOUBLE_EQ(app::frameTime(600, 60), 10.2);
    EXPECT_DOUBLE_EQ(app::frameTime(719999, 60), 0.2 + 719999.0 / 60.0);  // no accumulated error
    EXPECT_TRUE(app::frameInsideTrack(29, 10, 3.0));
    EXPECT_FALSE(app::frameInsideTrack(30, 10, 3.0));
    EXPECT_FALSE(app::frameInsideTrack(0, 60, 0.0));
}

// The session on the frame clock draws frame k at the capture's t, bit for
// bit; the frames counted for a track and a start / end window.
TEST(CaptureClock, TheSessionsFrameClockGivesTheCapturesTimes) {
    timeline::Production production;
    app::Session session(production);
    constexpr int kFps = 60;
    constexpr std::int64_t kFrames = 12000;
    auto frameClock = std::make_unique<app::FrameClock>(kFps, kFrames);
    app::FrameClock& clock = *frameClock;
    session.setClock(std::move(frameClock));
    for (; !clock.ended(); clock.advance()) {
        ASSERT_EQ(session.pictureTime(), static_cast<float>(app::frameTime(clock.frame(), kFps))) << clock.frame();
    }
    EXPECT_EQ(clock.frame(), kFrames);

    EXPECT_EQ(app::framesInTrack(10, 3.0), 30);
    EXPECT_EQ(app::framesInTrack(10, 3.0, 1.2), 10);  // t = 0.2 + k / 10 < 1.2
    EXPECT_EQ(app::framesInTrack(10, 3.0, 0.2), 0);
    EXPECT_EQ(app::framesInTrack(10, 0.0), 0);
    EXPECT_EQ(app::firstFrameFrom(10, 1.2, 30), 10);
    EXPECT_EQ(app::firstFrameFrom(10, -5.0, 30), 0);
    EXPECT_EQ(app::firstFrameFrom(10, 99.0, 30), 30);
}

// The motion's grid is the 60 fps capture's frame clock, float for float,
// over a whole production and beyond; a frame at t has passed the grid
// times at or before it, none below the first, and a bounded count of them
// at an infinite t.
TEST(CaptureClock, TheMotionsGridIsTheSixtyFpsFrameClock) {
    for (std::int64_t k = 0; k < 720000; ++k) {
        const float t = timeline::gridTime(k);
        ASSERT_EQ(t, static_cast<float>(app::frameTime(k, 60))) << k;
        ASSERT_EQ(timeline::gridStepsThrough(t), k + 1) << k;
        ASSERT_EQ(timeline::gridStepsBefore(t), k) << k;
        const float below = std::nextafter(t, 0.0f);
        ASSERT_EQ(timeline::gridStepsThrough(below), k) << k;
    }
    const float inf = std::numeric_limits<float>::infinity();
    for (float t : {-inf, -1.0f, 0.0f, 0.1999f, std::nanf("")}) {
        EXPECT_EQ(timeline::gridStepsThrough(t), 0) << t;
        EXPECT_EQ(timeline::gridStepsBefore(t), 0) << t;
    }
    EXPECT_GT(timeline::gridStepsThrough(inf), 0);
    EXPECT_LT(timeline::gridStepsThrough(inf), std::int64_t{1} << 40);
}

TEST(Capture, WritesOneFramePerStepOfTheTrackWithTheScriptedPictures) {
    Production p;
    p.script(kFlashScript);
    p.music(kToneTrack);
    ASSERT_EQ(p.run({"--capture", p.out().string(), "--fps", "10"}), 0) << p.log();
    const std::vector<std::string> files = listFiles(p.out());
    ASSERT_EQ(files.size(), 30u);  // k / 10 below 3.000 s
    EXPECT_EQ(files.front(), "000000.png");
    EXPECT_EQ(files.back(), "000029.png");

    struct Case {
        const char* file;
        testsupport::Rgba colour;
    };
    const testsupport::Rgba blue{0, 0, 128, 255}, white{255, 255, 255, 255};
    for (const Case& c : {Case{"000000.png", blue}, Case{"000007.png", blue}, Case{"000008.png", white},
                          Case{"000012.png", white}, Case{"000013.png", blue}, Case{"000029.png", blue}}) {
        Image image;
        ASSERT_TRUE(readPng(p.out() / c.file, image)) << c.file;
        ASSERT_EQ(image.width, 640);
        ASSERT_EQ(image.height, 480);
        EXPECT_FALSE(image.hasAlpha) << "frames are opaque, as on screen";
        EXPECT_EQ(image.at(0, 0), c.colour) << c.file;
        EXPECT_EQ(image.at(639, 479), c.colour) << c.file;
        EXPECT_EQ(image.at(320, 240), c.colour) << c.file;
    }
}

// Data and output folders 300 characters deep (beyond Windows' classic
// 260-character limit) or named in letters of no single code page: the script
// loads as the track does, so the flash is on the frame at t = 1.2 s (a lost
// script leaves it black), and the frame is written where it was asked for.
TEST(Capture, DataFoldersOfAnyDepthAndNameLoadTheScriptAndTheTrack) {
    struct Case {
        const char* what;
        std::size_t minDataPathLength;
        std::string folder;  // UTF-8
    };
    const Case cases[] = {
        {"300 characters deep", 300, {}},
        {"named outside ASCII", 0, "d\xC3\xB8nn\xC3\xA9" "es-\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF"},  // "dønnées-データ"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Production p(c.minDataPathLength, c.folder);
        ASSERT_GE(utf8(p.data()).size(), c.minDataPathLength);
        ASSERT_NE(utf8(p.data()).find(c.folder), std::string::npos);
        p.script(kFlashScript);
        p.music(kToneTrack);
        ASSERT_EQ(p.run({"--capture", utf8(p.out()), "--fps", "10", "--start", "1.2", "--end", "1.25"}), 0) << p.log();
        ASSERT_EQ(listFiles(p.out()), (std::vector<std::string>{"000010.png"}));
        Image image;
        ASSERT_TRUE(readPng(p.out() / "000010.png", image));
        EXPECT_EQ(image.at(320, 240), (testsupport::Rgba{255, 255, 255, 255}));
    }
}

// Frames of any size hold the picture at the largest 4:3 size, centred
// between black bars; the flash's overhanging quad and the clear stay inside
// the picture. A second run gives the same bytes.
TEST(Capture, FramesOfAnySizeHoldTheCentredPictureBetweenBlackBars) {
    struct Case {
        const char* size;
        int width, height;
        int left, bottom, pictureWidth, pictureHeight;  // the picture, rows top first
    };
    const Case cases[] = {
        {"1920x1080", 1920, 1080, 240, 0, 1440, 1080},  // two 240-pixel columns
        {"1280x960", 1280, 960, 0, 0, 1280, 960},       // no bars
        {"800x1000", 800, 1000, 0, 200, 800, 600},      // bars above and below
    };
    const testsupport::Rgba blue{0, 0, 128, 255}, white{255, 255, 255, 255}, black{0, 0, 0, 255};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Production p;
        p.script(kFlashScript);
        p.music(kToneTrack);
        // Frame 0 (t = 0.2): blue; frame 1 (t = 1.2): the white flash.
        ASSERT_EQ(p.run({"--capture", p.out().string(), "--fps", "1", "--size", c.size}), 0) << p.log();
        for (const auto& [file, colour] : {std::pair{"000000.png", blue}, std::pair{"000001.png", white}}) {
            Image image;
            ASSERT_TRUE(readPng(p.out() / file, image)) << file;
            ASSERT_EQ(image.width, c.width);
            ASSERT_EQ(image.height, c.height);
            const int right = c.left + c.pictureWidth - 1, top = c.bottom, bottom = c.bottom + c.pictureHeight - 1;
            EXPECT_EQ(image.at(c.left, top), colour) << file;
            EXPECT_EQ(image.at(right, bottom), colour) << file;
            EXPECT_EQ(image.at(c.left + c.pictureWidth / 2, top + c.pictureHeight / 2), colour) << file;
            if (c.left > 0) {
                EXPECT_EQ(image.at(c.left - 1, top), black) << file;
                EXPECT_EQ(image.at(right + 1, bottom), black) << file;
                EXPECT_EQ(image.at(0, 0), black) << file;
                EXPECT_EQ(image.at(c.width - 1, c.height - 1), black) << file;
            }
            if (c.bottom > 0) {
                EXPECT_EQ(image.at(c.left, top - 1), black) << file;
                EXPECT_EQ(image.at(right, bottom + 1), black) << file;
                EXPECT_EQ(image.at(0, 0), black) << file;
                EXPECT_EQ(image.at(c.width - 1, c.height - 1), black) << file;
            }
        }
    }
    Production p;
    p.script(kFlashScript);
    p.music(kToneTrack);
    const fs::path a = p.root() / "a", b = p.root() / "b";
    ASSERT_EQ(p.run({"--capture", a.string(), "--fps", "2", "--every", "3", "--size", "1920x1080"}), 0) << p.log();
    ASSERT_EQ(p.run({"--capture", b.string(), "--fps", "2", "--every", "3", "--size", "1920x1080"}), 0) << p.log();
    const std::vector<std::string> files = listFiles(a);
    ASSERT_EQ(files, listFiles(b));
    ASSERT_FALSE(files.empty());
    for (const std::string& f : files) EXPECT_EQ(readBytes(a / f), readBytes(b / f)) << f;
}

// A frame with bars holds, between them, exactly the frame a run at the
// picture's own size writes: the bundled production's 1920 x 1080 frames
// against its 1440 x 1080 ones, a column of bars on each side.
TEST(Capture, AFrameWithBarsHoldsThePictureSizedFrameExactly) {
    Production p;
    const std::string data = std::string(MORUN_SOURCE_DIR) + "/data";
    const fs::path wide = p.root() / "wide", picture = p.root() / "picture";
    for (const auto& [dir, size] : {std::pair{wide, "1920x1080"}, std::pair{picture, "1440x1080"}}) {
        const std::vector<std::string> args = {MORUN_BINARY, "--data",  data,   "--capture", utf8(dir), "--fps", "1",
                                               "--start",    "20",      "--end", "61",       "--every", "20",
                                               "--size",     size};
        const platform::RunOutcome outcome = platform::runProgram(args, utf8(p.root() / "log.txt"), Production::limits());
        ASSERT_TRUE(outcome.finished && outcome.exitCode == 0) << p.log();
    }
    const std::vector<std::string> files = listFiles(wide);
    ASSERT_EQ(files, (std::vector<std::string>{"000020.png", "000040.png", "000060.png"}));
    constexpr int kBar = 240;
    for (const std::string& f : files) {
        Image a, b;
        ASSERT_TRUE(readPng(wide / f, a) && readPng(picture / f, b)) << f;
        ASSERT_EQ(a.width, 1920);
        ASSERT_EQ(b.width, 1440);
        std::size_t differing = 0, lit = 0;
        for (int y = 0; y < b.height; ++y) {
            for (int x = 0; x < b.width; ++x) {
                differing += !(a.at(kBar + x, y) == b.at(x, y));
                lit += !(b.at(x, y) == testsupport::Rgba{0, 0, 0, 255});
            }
            EXPECT_EQ(a.at(kBar - 1, y), (testsupport::Rgba{0, 0, 0, 255})) << f << " row " << y;
            EXPECT_EQ(a.at(kBar + b.width, y), (testsupport::Rgba{0, 0, 0, 255})) << f << " row " << y;
        }
        EXPECT_EQ(differing, 0u) << f;
        EXPECT_GT(lit, static_cast<std::size_t>(b.width) * b.height / 10) << f << ": the production draws there";
    }
}

// A size that is no WxH exits 2, one the GL can't draw exits 1; either with
// one line and no frame written.
TEST(Capture, ASizeItCannotTakeEndsTheRunWithOneLine) {
    struct Case {
        const char* size;
        int code;
    };
    for (const Case& c : {Case{"0x480", 2}, Case{"640by480", 2}, Case{"100000x100000", 1}, Case{"640x999999", 1}}) {
        SCOPED_TRACE(c.size);
        Production p;
        p.script(kFlashScript);
        p.music(kToneTrack);
        EXPECT_EQ(p.run({"--capture", p.out().string(), "--fps", "1", "--size", c.size}), c.code);
        const std::string log = p.log();
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_FALSE(fs::exists(p.out())) << "a refused size leaves no folder behind";
    }
}

TEST(Capture, StartEndAndEveryChooseTheWrittenFramesOnly) {
    Production p;
    p.script(kFlashScript);
    p.music(kToneTrack);
    // t = 0.2 + k / 10: t >= 1.0 from k = 8; t < 1.95 up to k = 17. Every
    // third frame counts from the range's first one.
    ASSERT_EQ(p.run({"--capture", p.out().string(), "--fps", "10", "--start", "1.0", "--end", "1.95", "--every", "3"}), 0)
        << p.log();
    EXPECT_EQ(listFiles(p.out()), (std::vector<std::string>{"000008.png", "000011.png", "000014.png", "000017.png"}));
    // A step longer than the range still writes its first frame.
    const fs::path one = p.root() / "one";
    ASSERT_EQ(p.run({"--capture", one.string(), "--fps", "10", "--start", "1.0", "--end", "1.1", "--every", "30"}), 0)
        << p.log();
    EXPECT_EQ(listFiles(one), (std::vector<std::string>{"000008.png"}));
}

// A range without a frame to write is refused before anything is made or
// drawn: one line, exit code 2, no folder.
TEST(Capture, ARangeWithoutFramesIsRefusedBeforeDrawing) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        bool music;
        const char* says;
    };
    const Case cases[] = {
        {"start past the track", {"--start", "3.5"}, true, "past the last frame"},
        {"start on the end of the pictures", {"--start", "3.2"}, true, "past the last frame"},
        {"end before start", {"--start", "2", "--end", "1"}, true, "not after --start"},
        {"end at start", {"--start", "1", "--end", "1"}, true, "not after --start"},
        {"end before the first frame", {"--end", "0.1"}, true, "first frame"},
        {"start past the one frame of a run without a track", {"--start", "1"}, false, "only frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Production p;
        p.script(kFlashScript);
        if (c.music) p.music(kToneTrack);
        std::vector<std::string> options = {"--capture", p.out().string(), "--fps", "10"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        EXPECT_EQ(p.run(options), 2);
        const std::string log = p.log();
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find(c.says), std::string::npos) << log;
        EXPECT_FALSE(fs::exists(p.out()));
    }
}

// Earlier frames in the capture folder, or an existing video, are kept
// unless --overwrite is given; then no frame of the earlier capture stays.
TEST(Capture, EarlierOutputIsReplacedOnlyWhenAsked) {
    Production p;
    p.script(kFlashScript);
    p.music(kToneTrack);
    ASSERT_EQ(p.run({"--capture", p.out().string(), "--fps", "10", "--every", "10"}), 0) << p.log();
    const std::vector<std::string> first = {"000000.png", "000010.png", "000020.png"};
    ASSERT_EQ(listFiles(p.out()), first);
    writeBytes(p.out() / "notes.txt", "kept");

    EXPECT_EQ(p.run({"--capture", p.out().string(), "--fps", "10", "--start", "1.2", "--end", "1.3"}), 1);
    std::string log = p.log();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("--overwrite"), std::string::npos) << log;
    std::vector<std::string> kept = first;
    kept.push_back("notes.txt");
    EXPECT_EQ(listFiles(p.out()), kept);

    ASSERT_EQ(p.run({"--capture", p.out().string(), "--fps", "10", "--start", "1.2", "--end", "1.3", "--overwrite"}), 0)
        << p.log();
    EXPECT_EQ(listFiles(p.out()), (std::vector<std::string>{"000010.png", "notes.txt"}));
    Image image;
    ASSERT_TRUE(readPng(p.out() / "000010.png", image));
    EXPECT_EQ(image.at(320, 240), (testsupport::Rgba{255, 255, 255, 255}));

    // A file where the folder should be.
    const fs::path file = p.root() / "file";
    writeBytes(file, "x");
    EXPECT_EQ(p.run({"--capture", file.string(), "--overwrite"}), 1);
    EXPECT_NE(p.log().find("not a folder"), std::string::npos) << p.log();

    // The target is judged before the encoder is looked for: the same
    // refusals where no ffmpeg is installed (as under Wine here).
    const fs::path video = p.root() / "old.mp4";
    writeBytes(video, "an earlier video");
    EXPECT_EQ(p.run({"--video", video.string(), "--fps", "10"}), 1);
    log = p.log();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("--overwrite"), std::string::npos) << log;
    EXPECT_EQ(readBytes(video), "an earlier video");
    EXPECT_EQ(p.run({"--video", (p.root() / "no-such-folder" / "v.mp4").string(), "--fps", "10"}), 1);
    EXPECT_NE(p.log().find("no-such-folder"), std::string::npos) << p.log();
}

TEST(Capture, SameCaptureGivesTheSameBytes) {
    Production p;
    p.script(kFlashScript);
    p.music(kToneTrack);
    const fs::path a = p.root() / "a", b = p.root() / "b";
    ASSERT_EQ(p.run({"--capture", a.string(), "--fps", "5", "--every", "2"}), 0) << p.log();
    ASSERT_EQ(p.run({"--capture", b.string(), "--fps", "5", "--every", "2"}), 0) << p.log();
    const std::vector<std::string> files = listFiles(a);
    ASSERT_EQ(files, listFiles(b));
    ASSERT_FALSE(files.empty());
    for (const std::string& f : files) EXPECT_EQ(readBytes(a / f), readBytes(b / f)) << f;
}

// Frames are encoded behind the rendering, so a failed file is found a frame
// late (or only at the end, for the last frame): the run still stops with the
// failing frame's number, its file and the system's reason, exit code 1, and
// every earlier frame is whole, with no temporary file left beside them.
TEST(Capture, AFrameThatCannotBeWrittenEndsTheRunNamingIt) {
    for (int blocked : {5, 29}) {
        Production p;
        p.script(kFlashScript);
        p.music(kToneTrack);
        char name[32];
        std::snprintf(name, sizeof name, "%06d.png", blocked);
        fs::create_directories(p.out() / name);  // a folder where the frame's file should go
        EXPECT_EQ(p.run({"--capture", p.out().string(), "--fps", "10"}), 1) << blocked;
        const std::string blockedFile = utf8(p.out()) + "/" + name;
        EXPECT_NE(p.log().find("cannot write frame " + std::to_string(blocked) + ": " + blockedFile + ": "), std::string::npos)
            << p.log();
        for (int k = 0; k < blocked; ++k) {
            std::snprintf(name, sizeof name, "%06d.png", k);
            Image image;
            EXPECT_TRUE(readPng(p.out() / name, image)) << name;
        }
        // The run stops at once: at most the frame after the failed one was
        // handed to the writer before the failure was seen.
        for (const std::string& file : listFiles(p.out())) {
            EXPECT_LE(std::stoi(file), blocked + 1) << file << ": the run went on after the failure";
            EXPECT_EQ(file.find(".part"), std::string::npos) << file;
        }
    }
}

TEST(Capture, WithoutAPlayableTrackOneFrameIsWritten) {
    struct Case {
        const char* name;
        std::string music;  // bytes of tevino.mp3; empty string: no file
        bool present;
    };
    for (const Case& c : {Case{"missing", "", false}, Case{"empty", "", true},
                          Case{"not an MP3", std::string(5000, 'x'), true}}) {
        SCOPED_TRACE(c.name);
        Production p;
        p.script(kFlashScript);
        if (c.present) writeBytes(p.data() / "tevino.mp3", c.music);
        ASSERT_EQ(p.run({"--capture", p.out().string()}), 0) << p.log();
        EXPECT_EQ(listFiles(p.out()), (std::vector<std::string>{"000000.png"}));
    }
    Production noScript;  // neither script nor music: the loading bar's last picture
    ASSERT_EQ(noScript.run({"--capture", noScript.out().string()}), 0) << noScript.log();
    EXPECT_EQ(listFiles(noScript.out()).size(), 1u);
}

TEST(Capture, VideoWithoutFfmpegFailsBeforeRendering) {
    Production p;
    p.script(kFlashScript);
    p.music(kToneTrack);
    const fs::path video = p.root() / "demo.mp4";
    platform::RunLimits noPath = Production::limits();
    noPath.environment = {{"PATH", std::string("/nonexistent")}};
    EXPECT_EQ(p.run({"--video", video.string()}, noPath), 1);
    EXPECT_NE(p.log().find("ffmpeg"), std::string::npos) << p.log();
    EXPECT_FALSE(fs::exists(video));
}

TEST(Capture, VideoCarriesTheFramesAndTheTrack) {
    if (app::findProgram("ffprobe").empty()) GTEST_SKIP() << "ffprobe is not installed";
    Production p;
    p.script(kFlashScript);
    p.music(kToneTrack);
    const fs::path video = p.root() / "demo.mp4";
    ASSERT_EQ(p.run({"--video", video.string(), "--fps", "10"}), 0) << p.log();
    ASSERT_TRUE(fs::exists(video));
    const std::string probe = "ffprobe -v error -show_entries stream=codec_type,nb_frames -of csv=p=0 \"" +
                              video.string() + "\" > \"" + (p.root() / "probe.txt").string() + "\"";
    ASSERT_EQ(std::system(probe.c_str()), 0);
    const std::string streams = readBytes(p.root() / "probe.txt");
    EXPECT_NE(streams.find("video,30"), std::string::npos) << streams;
    EXPECT_NE(streams.find("audio"), std::string::npos) << streams;
}

// The video's colours are the frames' own as a player shows them: ffmpeg,
// reading the stream's colour tags, decodes a saturated orange to within a
// few values of the captured one (a stream converted with one matrix and
// tagged with another is 13 values off in red) in a frame with bars too.
TEST(Capture, VideoShowsTheCapturedColours) {
    if (app::findProgram("ffmpeg").empty()) GTEST_SKIP() << "ffmpeg is not installed";
    Production p;
    p.script(R"(<script>
<eventlists num="1"><l name="always" num="1"><e start="0" length="1000" vol="1"/></l></eventlists>
<scenes num="1"><s name="main" type="Scene01" start="0" length="1000"><effects num="1">
  <effect name="clear" type="effectclearbuffer" eventlist="always"><params num="1">
    <param name="color" r="1" g="0.5" b="0" a="1"/></params></effect>
</effects></s></scenes></script>)");
    p.music(kToneTrack);
    constexpr int kTolerance = 4;
    for (const char* size : {"640x480", "320x180"}) {
        SCOPED_TRACE(size);
        const fs::path video = p.root() / (std::string(size) + ".mp4");
        const fs::path frames = p.root() / size;
        ASSERT_EQ(p.run({"--video", video.string(), "--size", size, "--fps", "10", "--end", "0.5"}), 0) << p.log();
        ASSERT_EQ(p.run({"--capture", frames.string(), "--size", size, "--fps", "10", "--end", "0.5"}), 0) << p.log();
        // Decoded as raw RGB: a PNG from ffmpeg carries the stream's gamma,
        // which a PNG reader would apply.
        const fs::path decoded = p.root() / (std::string(size) + ".rgb");
        const std::string decode = "ffmpeg -nostdin -v error -y -i \"" + video.string() +
                                   "\" -frames:v 1 -f rawvideo -pix_fmt rgb24 \"" + decoded.string() + "\"";
        ASSERT_EQ(std::system(decode.c_str()), 0);
        Image captured;
        ASSERT_TRUE(readPng(frames / "000000.png", captured));
        const std::string shown = readBytes(decoded);
        ASSERT_EQ(shown.size(), static_cast<std::size_t>(captured.width) * captured.height * 3);
        // The middle of the picture, and its bars (black) where there are any.
        const int y = captured.height / 2;
        for (int x : {captured.width / 2, 8, captured.width - 9}) {
            const testsupport::Rgba want = captured.at(x, y);
            const std::size_t i = (static_cast<std::size_t>(y) * captured.width + x) * 3;
            EXPECT_NEAR(static_cast<unsigned char>(shown[i]), want.r, kTolerance) << x;
            EXPECT_NEAR(static_cast<unsigned char>(shown[i + 1]), want.g, kTolerance) << x;
            EXPECT_NEAR(static_cast<unsigned char>(shown[i + 2]), want.b, kTolerance) << x;
        }
        EXPECT_EQ(captured.at(captured.width / 2, captured.height / 2), (testsupport::Rgba{255, 128, 0, 255}));
    }
}

namespace {

// The main scene of the fixtures below over the three seconds of the tone:
// its camera rides its path, rolls on each kick and flashes its picture on
// each bar; the marker scene draws random numbers on every step. Its
// pictures, model and paths are the bundled production's.
const std::string kMainCueLists = R"(
  <l name="kicks" num="6"><e start="0.3" length="0.1" vol="1"/><e start="0.8" length="0.1" vol="1"/>
    <e start="1.3" length="0.1" vol="1"/><e start="1.8" length="0.1" vol="1"/>
    <e start="2.3" length="0.1" vol="1"/><e start="2.8" length="0.1" vol="1"/></l>
  <l name="bars" num="3"><e start="0.5" length="0.1" vol="1"/><e start="1.5" length="0.1" vol="1"/>
    <e start="2.5" length="0.1" vol="1"/></l>
  <l name="halves" num="2"><e start="1.0" length="0.1" vol="1"/><e start="2.0" length="0.1" vol="1"/></l>)";
const std::string kMainScenes = R"(
<s name="plano" type="ScenePlano" start="0" length="1000"><effects num="3">
  <effect name="roll" type="effectflash" eventlist="kicks"><params num="0"></params></effect>
  <effect name="flash" type="effectflash" eventlist="bars"><params num="0"></params></effect>
  <effect name="zoom" type="effectflash" eventlist="halves"><params num="0"></params></effect></effects></s>
<s name="marker" type="SceneGreets" start="0" length="1000"></s>)";
// The trail's blend and copy, both on the list "trail".
const std::string kTrailEffects = R"(
  <effect name="trail" type="effectmotionblur" eventlist="trail"><params num="3">
    <param name="texture" id="0" width="640" height="480"/>
    <param name="color" r="1" g="1" b="1" a="0.5"/>
    <param name="blend" src="GL_SRC_ALPHA" dst="GL_ONE_MINUS_SRC_ALPHA"/></params></effect>
  <effect name="grab" type="effectrender2texture" eventlist="trail"><params num="1">
    <param name="texture" id="0" width="640" height="480"/></params></effect>)";

// Stepped motion in the main scene and a trail (the frame blended with a
// copy of the one before) that copies the frames from 0.5 s to 0.7 s and
// from 2.0 s to 2.6 s.
const std::string kMotionScript = R"(<script>
<eventlists num="5">
  <l name="always" num="1"><e start="0" length="1000" vol="1"/></l>)" + kMainCueLists + R"(
  <l name="trail" num="2"><e start="0.5" length="0.2" vol="1"/><e start="2.0" length="0.6" vol="1"/></l>
</eventlists>
<scenes num="4">
<s name="clear" type="Scene01" start="0" length="1000"><effects num="1">
  <effect name="clear" type="effectclearbuffer" eventlist="always"><params num="1">
    <param name="color" r="0" g="0" b="0.1" a="1"/></params></effect></effects></s>)" + kMainScenes + R"(
<s name="post" type="Scene01" start="0" length="1000"><effects num="2">)" + kTrailEffects + R"(</effects></s>
</scenes></script>)";

// Copies of the frame over the main scene, all into render texture 0 (made
// by the first scene, so the trail's blend finds it): a weird blur at 0.5 s
// (its own frame, copied ten times), a trail from 1.0 s to 1.4 s whose
// first frame shows the weird blur's copy, and a second trail from 1.8 s
// whose first frame shows the first one's last copy. The test scene from
// 1.5 s leaves texturing off at the end of its frames, so a flash at 1.8 s,
// drawn first over what the frame before left, is a plain colour only when
// the frame before the second trail was drawn.
const std::string kTrailScript = R"(<script>
<eventlists num="8">
  <l name="never" num="0"></l>
  <l name="always" num="1"><e start="0" length="1000" vol="1"/></l>)" + kMainCueLists + R"(
  <l name="trail" num="2"><e start="1.0" length="0.4" vol="1"/><e start="1.8" length="0.9" vol="1"/></l>
  <l name="lamp" num="1"><e start="1.8" length="0.05" vol="1"/></l>
  <l name="break" num="1"><e start="0.5" length="0.1" vol="1"/></l>
</eventlists>
<scenes num="6">
<s name="prep" type="Scene01" start="0" length="1000"><effects num="1">
  <effect name="make" type="effectrender2texture" eventlist="never"><params num="1">
    <param name="texture" id="0" width="640" height="480"/></params></effect></effects></s>
<s name="clear" type="Scene01" start="0" length="1000"><effects num="2">
  <effect name="clear" type="effectclearbuffer" eventlist="always"><params num="1">
    <param name="color" r="0" g="0" b="0.1" a="1"/></params></effect>
  <effect name="lamp" type="effectflash" eventlist="lamp"><params num="2">
    <param name="color" r="1" g="0.9" b="0.7" a="0.6"/>
    <param name="blend" src="GL_SRC_ALPHA" dst="GL_ONE"/></params></effect></effects></s>)" + kMainScenes + R"(
<s name="cube" type="SceneTest" start="1.5" length="1000"></s>
<s name="post" type="Scene01" start="0" length="1000"><effects num="3">)" + kTrailEffects + R"(
  <effect name="break" type="effectweirdblur" eventlist="break"><params num="3">
    <param name="texture" id="0" width="512" height="512"/>
    <param name="color" r="1" g="1" b="1" a="1"/>
    <param name="blend" src="GL_ONE" dst="GL_ONE"/></params></effect></effects></s>
</scenes></script>)";

// A fixture of the main scene: `script` (kMotionScript unless given), the
// tone and the bundled production's pictures, model and paths.
void makeMotionProduction(const Production& p, const std::string& script = kMotionScript) {
    p.script(script);
    p.music(kToneTrack);
    const fs::path bundled = fs::path(MORUN_SOURCE_DIR) / "data";
    for (const std::string& name : listFiles(bundled)) {
        const std::string ext = fs::path(name).extension().string();
        if (ext == ".tga" || ext == ".ASE") writeBytes(p.data() / name, readBytes(bundled / name));
    }
}

}  // namespace

// A capture that starts later writes the frames the whole capture writes
// from there, byte for byte, although it draws none of the frames before
// its start but the trail's last copies (starts under the trail's copies
// that blend: PngPartsUnderTrailsAreTheWholeCapture).
TEST(Capture, AStartLaterWritesTheWholeCapturesFramesFromThere) {
    Production p;
    makeMotionProduction(p);
    const fs::path whole = p.root() / "whole";
    ASSERT_EQ(p.run({"--capture", whole.string()}), 0) << p.log();
    for (const char* start : {"1.9", "2.3"}) {
        SCOPED_TRACE(start);
        const fs::path part = p.root() / (std::string("from-") + start);
        ASSERT_EQ(p.run({"--capture", part.string(), "--start", start}), 0) << p.log();
        const std::vector<std::string> files = listFiles(part);
        ASSERT_EQ(files.size(), static_cast<std::size_t>(180 - app::firstFrameFrom(60, std::stod(start), 180)));
        for (const std::string& name : files) {
            Image a, b;
            ASSERT_TRUE(readPng(part / name, a)) << name;
            ASSERT_TRUE(readPng(whole / name, b)) << name;
            EXPECT_TRUE(a.rgba == b.rgba) << name << " is not the whole capture's";
        }
    }
}

// The pictures the program wrote before its motion moved to the grid (FNV-1a
// of each frame's RGBA, this machine's llvmpipe): at the default 60 fps the
// grid gives every frame unchanged, and per-frame motion at 144 fps is the
// specified motion, whose speed follows the frame rate.
TEST(Capture, SixtyFpsAndPerFrameMotionKeepTheirPictures) {
    struct Case {
        std::vector<std::string> options;
        std::vector<std::uint64_t> checksums;  // frames 0, every, 2 every, ...
    };
    const Case cases[] = {
        {{"--every", "30"},
         {0x71a642db496e9c88ull, 0xc01c4798a9922634ull, 0x064da58ff0b2b2afull, 0x257640b646575f96ull,
          0xb857e1ae9bf5974dull, 0x3e976e4eb807bc9eull}},
        {{"--motion", "frames", "--fps", "144", "--every", "72"},
         {0x71a642db496e9c88ull, 0x197deb3611738e17ull, 0x1096dad443340cd1ull, 0xefc8071bb0fb712cull,
          0x28159c0d51fc1e79ull, 0xc13f6b44fe6cbc1full}},
    };
    Production p;
    makeMotionProduction(p);
    int serial = 0;
    for (const Case& c : cases) {
        const fs::path out = p.root() / ("out" + std::to_string(serial++));
        std::vector<std::string> options = {"--capture", out.string()};
        options.insert(options.end(), c.options.begin(), c.options.end());
        ASSERT_EQ(p.run(options), 0) << p.log();
        const std::vector<std::string> files = listFiles(out);
        std::string got;
        for (const std::string& name : files) {
            Image image;
            ASSERT_TRUE(readPng(out / name, image)) << name;
            char line[64];
            std::snprintf(line, sizeof line, "0x%016llxull,\n", static_cast<unsigned long long>(testsupport::fnv1a(image.rgba)));
            got += line;
        }
        std::string want;
        for (std::uint64_t sum : c.checksums) {
            char line[64];
            std::snprintf(line, sizeof line, "0x%016llxull,\n", static_cast<unsigned long long>(sum));
            want += line;
        }
        EXPECT_EQ(got, want) << c.options.back();
    }
}

// Frame k of a fractional rate is at 0.2 + k * den / num, from integers: at
// frame 1,000,000 (four and a half hours at 59.94) it is the exact time to
// the double's precision, and a whole rate's times are the k / fps they were.
TEST(CaptureClock, AFractionalRatesFrameTimesAreExactAtAnyFrame) {
    const app::FrameRate ntsc(60000, 1001);
    struct Case {
        std::int64_t k;
        long double exact;
    };
    for (const Case& c : {Case{0, 0.2L}, Case{1, 0.2L + 1001.0L / 60000.0L},
                          Case{1000000, 0.2L + 1001000000.0L / 60000.0L}}) {
        EXPECT_NEAR(static_cast<long double>(app::frameTime(c.k, ntsc)), c.exact, 1e-9L) << c.k;
        app::FrameClock clock(ntsc, c.k + 1, c.k);
        EXPECT_EQ(clock.seconds(), static_cast<double>(c.k * 1001) / 60000.0) << c.k;
    }
    for (std::int64_t k : {1, 7, 719999}) EXPECT_EQ(app::frameTime(k, 60), 0.2 + static_cast<double>(k) / 60) << k;
    EXPECT_EQ(app::framesInTrack(ntsc, 1.0), 60);  // k * 1001 / 60000 below 1 s: k up to 59
    EXPECT_EQ(app::framesInTrack(app::FrameRate(24000, 1001), 3.0), 72);
    EXPECT_EQ(ntsc.text(), "60000/1001");
}

namespace {

// Runs a shell command with its standard output in `out`; false when it failed.
bool shell(const Production& p, const std::string& command, std::string& out) {
    const fs::path file = p.root() / "shell.txt";
    const int status = std::system((command + " > \"" + file.string() + "\"").c_str());
    out = readBytes(file);
    return status == 0;
}

std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

// The frames of a video decoded as RGB rows, one string a frame.
std::vector<std::string> decodedFrames(const Production& p, const fs::path& video, int width, int height) {
    std::string rgb;
    EXPECT_TRUE(shell(p, "ffmpeg -nostdin -v error -i " + quoted(video) + " -f rawvideo -pix_fmt rgb24 -", rgb));
    const std::size_t frameBytes = static_cast<std::size_t>(width) * height * 3;
    std::vector<std::string> frames;
    for (std::size_t at = 0; at + frameBytes <= rgb.size(); at += frameBytes) frames.push_back(rgb.substr(at, frameBytes));
    EXPECT_EQ(rgb.size() % frameBytes, 0u);
    return frames;
}

// The RGB bytes of a captured PNG frame.
std::string pngRgb(const fs::path& file) {
    Image image;
    EXPECT_TRUE(readPng(file, image)) << file;
    std::string rgb;
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) rgb.append(reinterpret_cast<const char*>(&image.rgba[i]), 3);
    return rgb;
}

}  // namespace

// Every video format, chosen by the file's extension, is read back by
// ffprobe with its codecs, the frame size, the rate as the fraction given
// (the exact frame times' count of frames) and the range's duration.
TEST(Capture, EveryVideoFormatHasItsCodecsSizeRateAndDuration) {
    if (app::findProgram("ffprobe").empty()) GTEST_SKIP() << "ffprobe is not installed";
    Production p;
    p.script(kFlashScript);
    p.music(kToneTrack);
    struct Case {
        const char* file;
        const char* fps;
        const char* streams;  // what ffprobe says of the video and the sound
        double seconds;       // frames * den / num
    };
    // t = 0.2 + k * den / num below 1.2 s: 60 frames at 60000/1001, 24 at
    // 24000/1001, 144 at 144.
    for (const Case& c :
         {Case{"v.mp4", "60000/1001", "h264,High,160,120,yuv420p,60000/1001,60\naac\n", 60 * 1001 / 60000.0},
          Case{"v.mkv", "24000/1001", "ffv1,unknown,160,120,bgr0,24000/1001,24\nflac\n", 24 * 1001 / 24000.0},
          Case{"v.mov", "60000/1001", "prores,HQ,160,120,yuv422p10le,60000/1001,60\npcm_s16le\n", 60 * 1001 / 60000.0},
          Case{"v.webm", "144", "vp9,Profile 0,160,120,yuv420p,144/1,144\nopus\n", 1.0}}) {
        SCOPED_TRACE(c.file);
        const fs::path video = p.root() / c.file;
        ASSERT_EQ(p.run({"--video", video.string(), "--size", "160x120", "--fps", c.fps, "--end", "1.2"}), 0)
            << p.log();
        std::string picture, sound, duration;
        ASSERT_TRUE(shell(p, "ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=codec_name,"
                             "profile,width,height,pix_fmt,r_frame_rate,nb_read_frames -of csv=p=0 " + quoted(video),
                          picture));
        ASSERT_TRUE(shell(p, "ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 " +
                                 quoted(video),
                          sound));
        EXPECT_EQ(picture + sound, c.streams);
        ASSERT_TRUE(shell(p, "ffprobe -v error -show_entries format=duration -of csv=p=0 " + quoted(video), duration));
        // The container's duration: the picture's, give or take a packet of sound.
        EXPECT_NEAR(std::atof(duration.c_str()), c.seconds, 0.025) << duration;
    }
}

// The lossless video's frames, decoded, are the PNG capture's byte for
// byte: the picture, its bars and an odd size, across a change of picture.
TEST(Capture, LosslessVideoFramesEqualThePngFrames) {
    if (app::findProgram("ffmpeg").empty()) GTEST_SKIP() << "ffmpeg is not installed";
    Production p;
    p.script(kFlashScript);
    p.music(kToneTrack);
    const std::vector<std::string> range = {"--size", "201x121", "--fps", "10", "--start", "0.85", "--end", "1.75"};
    std::vector<std::string> video = {"--video", (p.root() / "v.mkv").string()};
    std::vector<std::string> frames = {"--capture", p.out().string()};
    video.insert(video.end(), range.begin(), range.end());
    frames.insert(frames.end(), range.begin(), range.end());
    ASSERT_EQ(p.run(video), 0) << p.log();
    ASSERT_EQ(p.run(frames), 0) << p.log();
    const std::vector<std::string> files = listFiles(p.out());
    const std::vector<std::string> decoded = decodedFrames(p, p.root() / "v.mkv", 201, 121);
    ASSERT_EQ(files.size(), 9u);  // t = 0.9 to 1.7
    ASSERT_EQ(decoded.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) EXPECT_TRUE(decoded[i] == pngRgb(p.out() / files[i])) << files[i];
    EXPECT_NE(decoded.front(), decoded[2]) << "the flash is on from t = 1.0";
}

// --audio writes the track for the capture's range, sample for sample as the
// player decodes it: from the sample nearest the first frame's time to the
// one nearest the end's, as WAV and as FLAC.
TEST(Capture, TheTrackAloneHoldsTheRangesSamples) {
    Production p;
    p.script(kFlashScript);
    p.music(kToneTrack);
    audio::PcmTrack track;
    ASSERT_TRUE(audio::decodeMp3File(testsupport::fixturePath(kToneTrack).c_str(), track));
    // At 60000/1001 the frames from t = 0.5 are 18 (0.2 + 18 * 1001 / 60000 =
    // 0.5003) up to 78 (1.5013 s); the samples nearest their times:
    const auto nearest = [&](std::int64_t k) {
        return static_cast<std::int64_t>(std::llround(static_cast<long double>(k) * 1001 * track.sampleRate / 60000));
    };
    const std::size_t first = static_cast<std::size_t>(nearest(18) * track.channels);
    const std::size_t end = static_cast<std::size_t>(nearest(78) * track.channels);
    const std::string expected(reinterpret_cast<const char*>(track.samples.data() + first), (end - first) * 2);
    for (const char* name : {"t.wav", "t.flac"}) {
        SCOPED_TRACE(name);
        const bool wav = std::string(name) == "t.wav";
        if (!wav && app::findProgram("ffmpeg").empty()) continue;  // FLAC is ffmpeg's
        const fs::path file = p.root() / name;
        ASSERT_EQ(p.run({"--audio", file.string(), "--fps", "60000/1001", "--start", "0.5", "--end", "1.5"}), 0)
            << p.log();
        std::string samples;
        if (wav) {
            samples = readBytes(file).substr(44);  // the header: RIFF, fmt and data chunks
        } else {
            ASSERT_TRUE(shell(p, "ffmpeg -nostdin -v error -i " + quoted(file) + " -f s16le -", samples));
        }
        EXPECT_EQ(samples.size(), expected.size());
        EXPECT_TRUE(samples == expected);
    }
    EXPECT_FALSE(fs::exists(p.out())) << "the track alone draws no frames";
}

// The parts of a split capture, run one after another into one folder, write
// exactly the whole capture's files, --every counted from the whole range's
// first frame; more parts than frames is refused.
TEST(Capture, PngPartsTogetherAreTheWholeCapture) {
    Production p;
    p.script(kFlashScript);
    p.music(kToneTrack);
    const std::vector<std::string> range = {"--size", "64x48", "--fps", "10", "--start", "0.45", "--every", "3"};
    std::vector<std::string> whole = {"--capture", (p.root() / "whole").string()};
    whole.insert(whole.end(), range.begin(), range.end());
    ASSERT_EQ(p.run(whole), 0) << p.log();
    for (const char* part : {"3/3", "1/3", "2/3"}) {
        std::vector<std::string> args = {"--capture", p.out().string(), "--part", part};
        args.insert(args.end(), range.begin(), range.end());
        ASSERT_EQ(p.run(args), 0) << part << ": " << p.log();
    }
    const std::vector<std::string> files = listFiles(p.root() / "whole");
    ASSERT_EQ(files.size(), 9u);  // frames 3, 6, ..., 27 (t = 0.5 to 2.9)
    EXPECT_EQ(files.front(), "000003.png");
    ASSERT_EQ(listFiles(p.out()), files);
    for (const std::string& f : files) EXPECT_TRUE(readBytes(p.out() / f) == readBytes(p.root() / "whole" / f)) << f;
    EXPECT_EQ(p.run({"--capture", (p.root() / "many").string(), "--fps", "10", "--start", "2.5", "--part", "1/9"}), 2);
    EXPECT_NE(p.log().find("9 parts of a range of 7 frames"), std::string::npos) << p.log();  // t = 2.5 to 3.1
}

// Parts that start under a trail, or before a trail that shows the copies
// made before them, write the whole capture's files byte for byte: each
// draws every copy made before its slice as the whole capture made it. The
// five parts start at 0.7 s (after the weird blur's copy), 1.2 s (inside the
// first trail), 1.7 s (before the second trail, which shows the first one's
// copies) and 2.2 s (inside the second trail, whose first frame drew a flash
// over the frame before it), at 60 fps and at rates whose frames pass two
// grid steps at once (30 fps: a trail's first frame then gives the copy the
// weight of two) or fall between grid times (50 fps). A plain --start at the
// last two draws only the last third of a second of copies and misses what
// the fixture shows: there its frames are not the whole capture's.
TEST(Capture, PngPartsUnderTrailsAreTheWholeCapture) {
    Production p;
    makeMotionProduction(p, kTrailScript);
    int serial = 0;
    for (const char* fps : {"60", "30", "50"}) {
        SCOPED_TRACE(fps);
        const std::vector<std::string> range = {"--size", "64x48", "--end", "2.7", "--fps", fps};
        const auto capture = [&](const fs::path& out, std::vector<std::string> options) {
            std::vector<std::string> args = {"--capture", out.string()};
            args.insert(args.end(), range.begin(), range.end());
            args.insert(args.end(), options.begin(), options.end());
            return p.run(args);
        };
        const fs::path whole = p.root() / ("whole" + std::to_string(serial));
        const fs::path parts = p.root() / ("parts" + std::to_string(serial++));
        ASSERT_EQ(capture(whole, {}), 0) << p.log();
        const std::vector<std::string> files = listFiles(whole);
        ASSERT_EQ(files.size(), static_cast<std::size_t>(std::atoi(fps) * 5 / 2));
        for (const char* part : {"1/5", "2/5", "3/5", "4/5", "5/5"}) {
            ASSERT_EQ(capture(parts, {"--part", part}), 0) << part << ": " << p.log();
        }
        ASSERT_EQ(listFiles(parts), files);
        for (const std::string& f : files) EXPECT_TRUE(readBytes(parts / f) == readBytes(whole / f)) << f;
        if (std::string(fps) != "60") continue;
        for (const char* start : {"1.7", "2.2"}) {
            const fs::path from = p.root() / (std::string("from-") + start);
            ASSERT_EQ(capture(from, {"--start", start}), 0) << p.log();
            std::size_t differ = 0;
            for (const std::string& f : listFiles(from)) differ += readBytes(from / f) != readBytes(whole / f);
            EXPECT_GT(differ, 0u) << "--start " << start << ": the fixture no longer shows what a part draws more";
        }
    }
}

// scripts/capture-parts.sh with GNU parallel: a video joined from its parts'
// segments plays from start to end with the one-process video's frames and
// sound: the lossless one frame for frame, the H.264 one with the same count
// and rate and every frame within 45 dB of the one-process file. (Matroska
// keeps times in milliseconds: its rate reads as the nearest fraction of
// terms below 30,000, and the duration is the same to a millisecond.)
TEST(Capture, AVideoJoinedFromPartsPlaysAsOne) {
    if (app::findProgram("parallel").empty() || app::findProgram("ffprobe").empty() ||
        app::findProgram("bash").empty()) {
        GTEST_SKIP() << "needs bash, GNU parallel and ffmpeg";
    }
    Production p;
    p.script(kFlashScript);
    p.music(kToneTrack);
    const std::string range = " --data " + quoted(p.data()) + " --size 96x72 --fps 60000/1001 --start 0.7 --end 1.9";
    const std::string env = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy MORUN=" + quoted(fs::path(MORUN_BINARY)) + " ";
    const fs::path script = fs::path(MORUN_SOURCE_DIR) / "scripts" / "capture-parts.sh";
    for (const char* ext : {".mkv", ".mp4"}) {
        SCOPED_TRACE(ext);
        const fs::path joined = p.root() / (std::string("joined") + ext);
        const fs::path one = p.root() / (std::string("one") + ext);
        std::string out;
        ASSERT_TRUE(shell(p, env + "bash " + quoted(script) + " 4 " + quoted(joined) + range + " 2>&1", out)) << out;
        ASSERT_EQ(p.run({"--video", one.string(), "--size", "96x72", "--fps", "60000/1001", "--start", "0.7", "--end",
                         "1.9"}),
                  0)
            << p.log();
        std::string probeJoined, probeOne;
        std::string durationJoined, durationOne;
        const std::string probe = "ffprobe -v error -count_frames -show_entries stream=codec_type,r_frame_rate,"
                                  "nb_read_frames -of csv=p=0 ";
        const std::string duration = "ffprobe -v error -show_entries format=duration -of csv=p=0 ";
        ASSERT_TRUE(shell(p, probe + quoted(joined), probeJoined));
        ASSERT_TRUE(shell(p, probe + quoted(one), probeOne));
        ASSERT_TRUE(shell(p, duration + quoted(joined), durationJoined));
        ASSERT_TRUE(shell(p, duration + quoted(one), durationOne));
        EXPECT_EQ(probeJoined, probeOne);
        EXPECT_NEAR(std::atof(durationJoined.c_str()), std::atof(durationOne.c_str()), 0.0015);
        EXPECT_NE(probeJoined.find(",72\n"), std::string::npos) << probeJoined;  // t = 0.7 to 1.9
        EXPECT_NE(probeJoined.find("audio"), std::string::npos) << probeJoined;
        if (std::string(ext) == ".mp4") {
            EXPECT_EQ(probeJoined.find("video,60000/1001,72"), 0u) << probeJoined;
        }
        const std::vector<std::string> a = decodedFrames(p, joined, 96, 72), b = decodedFrames(p, one, 96, 72);
        ASSERT_EQ(a.size(), 72u);
        ASSERT_EQ(b.size(), a.size());
        if (std::string(ext) == ".mkv") {
            for (std::size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(a[i] == b[i]) << i;
            continue;
        }
        std::string psnr;
        ASSERT_TRUE(shell(p, "ffmpeg -nostdin -v error -i " + quoted(joined) + " -i " + quoted(one) +
                                 " -lavfi psnr=stats_file=- -f null - | sed 's/.*psnr_avg:\\([^ ]*\\).*/\\1/'", psnr));
        std::size_t lines = 0;
        for (std::size_t at = 0, next; (next = psnr.find('\n', at)) != std::string::npos; at = next + 1, ++lines) {
            const std::string value = psnr.substr(at, next - at);
            EXPECT_TRUE(value == "inf" || std::atof(value.c_str()) >= 45.0) << "frame " << lines << ": " << value;
        }
        EXPECT_EQ(lines, a.size());
    }
}
