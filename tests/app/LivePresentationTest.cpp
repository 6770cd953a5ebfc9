// The live program under a virtual 1920 x 1080 X display: fullscreen by
// default at the display's own size, with no question asked; the picture at
// the largest 4:3 size, centred between black bars; a resized window refits.
// The program writes its drawable as a PNG after 1 s of music
// (MORUN_TEST_SCREENSHOT) and can resize its own window after the first frame
// (MORUN_TEST_RESIZE), so the check reads what the live loop presents.
#include "platform/System.h"
#include "support/GlTest.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A blue clear over the whole picture on every frame, for the 3 s track.
constexpr int kRunLimitSeconds = 60;
constexpr int kStoppedExitCode = 124;  // as timeout(1) reports a run it had to stop
const char* const kVirtualScreen = "-screen 0 1920x1080x24";

const char* const kBlueScript = R"(<script>
<eventlists num="1"><l name="always" num="1"><e start="0" length="1000" vol="1"/></l></eventlists>
<scenes num="1"><s name="main" type="Scene01" start="0" length="1000"><effects num="1">
  <effect name="clear" type="effectclearbuffer" eventlist="always"><params num="1">
    <param name="color" r="0" g="0" b="1" a="1"/></params></effect>
</effects></s></scenes></script>)";

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // top row first
    bool blue(int x, int y) const { return pixel(x, y) == 0x0000FFu; }
    bool black(int x, int y) const { return pixel(x, y) == 0u; }
    std::uint32_t pixel(int x, int y) const {
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        return (static_cast<std::uint32_t>(p[0]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
    }
};

bool readPng(const fs::path& path, Image& out) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.string().c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) != 0;
}

class LivePresentation : public ::testing::Test {
protected:
    void SetUp() override {
        xvfbRun_ = platform::findProgram("xvfb-run");
        if (xvfbRun_.empty()) {
            // Windows has no X server to start; a Windows build meets xvfb-run only under Wine, where it is not
            // on the Windows PATH either.
            GTEST_SKIP() << "xvfb-run is not installed: the live runs need their own virtual 1920 x 1080 X display";
        }
        root_ = platform::pathFromUtf8(platform::makeTempDir("morun_live_"));
        fs::create_directories(root_ / "data");
        std::ofstream(root_ / "data" / "script.xml") << kBlueScript;
        fs::copy_file(testsupport::fixturePath("audio/tone3s.mp3"), root_ / "data" / "tevino.mp3");
    }
    void TearDown() override {
        if (!root_.empty()) fs::remove_all(root_);
    }

    // Runs the program on a 1920 x 1080 virtual screen; its exit code (124
    // when it had to be stopped, as a blocking message box would make it).
    int run(const std::vector<std::string>& options, const std::optional<std::string>& resize = std::nullopt) {
        std::vector<std::string> args = {xvfbRun_, "-a", "-s", kVirtualScreen, MORUN_BINARY, "--data", (root_ / "data").string()};
        args.insert(args.end(), options.begin(), options.end());
        platform::RunLimits limits;
        limits.timeoutSeconds = kRunLimitSeconds;
        limits.environment = {{"SDL_VIDEODRIVER", std::nullopt},
                              {"SDL_AUDIODRIVER", "dummy"},
                              {"MORUN_TEST_SCREENSHOT", shot().string()},
                              {"MORUN_TEST_RESIZE", resize}};
        const platform::RunOutcome outcome = platform::runProgram(args, (root_ / "log.txt").string(), limits);
        if (outcome.started && !outcome.finished) return kStoppedExitCode;
        return outcome.finished && !outcome.crashed ? outcome.exitCode : -1;
    }
    std::string log() const {
        std::ifstream in(root_ / "log.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path shot() const { return root_ / "shot.png"; }

    // The picture lies at x0..x1, y0..y1 (rows top first) and is blue to its
    // edges; everything outside it is black.
    void expectPicture(const Image& image, int x0, int y0, int x1, int y1) {
        for (int y : {y0, (y0 + y1) / 2, y1}) {
            for (int x : {x0, (x0 + x1) / 2, x1}) EXPECT_TRUE(image.blue(x, y)) << x << ", " << y;
        }
        long long outsideLit = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const bool inside = x >= x0 && x <= x1 && y >= y0 && y <= y1;
                if (!inside && !image.black(x, y)) ++outsideLit;
            }
        }
        EXPECT_EQ(outsideLit, 0);
    }

    std::string xvfbRun_;
    fs::path root_;
};

TEST_F(LivePresentation, FullscreenFillsTheDisplayWithTheCentredPictureAndAsksNothing) {
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, std::vector<std::string>{"--low-res"}}) {
        SCOPED_TRACE(options.empty() ? "" : options[0]);
        fs::remove(shot());
        ASSERT_EQ(run(options), 0) << log();
        EXPECT_EQ(log().find("Fullscreen Mode"), std::string::npos) << log();
        Image image;
        ASSERT_TRUE(readPng(shot(), image)) << log();
        ASSERT_EQ(image.width, 1920);
        ASSERT_EQ(image.height, 1080);
        expectPicture(image, 240, 0, 1679, 1079);  // between two 240-pixel black columns
    }
}

TEST_F(LivePresentation, AWindowIsTwiceTheSizeWhereItFitsAndRefitsWhenResized) {
    Image image;
    ASSERT_EQ(run({"--windowed"}), 0) << log();
    ASSERT_TRUE(readPng(shot(), image)) << log();
    ASSERT_EQ(image.width, 1280);
    ASSERT_EQ(image.height, 960);
    expectPicture(image, 0, 0, 1279, 959);

    // 1000 x 500: 166 blocks of 4 x 3, a 664 x 498 picture from x = 168, y = 1.
    fs::remove(shot());
    ASSERT_EQ(run({"--windowed"}, "1000x500"), 0) << log();
    ASSERT_TRUE(readPng(shot(), image)) << log();
    ASSERT_EQ(image.width, 1000);
    ASSERT_EQ(image.height, 500);
    expectPicture(image, 168, 1, 831, 498);
}

}  // namespace
