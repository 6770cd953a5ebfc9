#include "app/Options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace app {
namespace {

constexpr int kMaxFps = 1000;

bool parseInt(const char* text, int low, int high, int& out) {
    if (text == nullptr || *text == '\0') return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    out = static_cast<int>(v);
    return true;
}

bool parseSeconds(const char* text, double& out) {
    if (text == nullptr || *text == '\0') return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

ParseResult fail(const char* what, const char* arg) {
    std::fprintf(stderr, "morun: %s: %s\n%s", what, arg, usageText());
    return ParseResult::ExitUsage;
}

}  // namespace

const char* usageText() {
    return "usage: morun [options]\n"
           "  --data DIR     read the production from DIR (default ./data, else the bundled one)\n"
           "  --windowed     open a 640 x 480 window instead of asking for fullscreen\n"
           "  --no-vsync     swap interval 0\n"
           "  --verbose      debug output to stderr\n"
           "  --capture DIR  headless render: frame k at t = 0.2 + k / FPS as DIR/NNNNNN.png\n"
           "  --video FILE   the same frames and the track encoded by ffmpeg into FILE\n"
           "  --fps N        frame rate of --capture / --video (default 60)\n"
           "  --start T      with --capture / --video: write frames with t >= T\n"
           "  --end T        with --capture / --video: stop after the last frame with t < T\n"
           "  --every K      with --capture: write every K-th frame\n"
           "  --help         this text\n"
           "  --version      the program's version\n";
}

ParseResult parseOptions(int argc, const char* const* argv, Options& options) {
    bool sawStartEndEvery = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        auto needValue = [&]() -> bool {
            if (value == nullptr) return false;
            ++i;
            return true;
        };
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            options.help = true;
        } else if (std::strcmp(arg, "--version") == 0) {
            options.version = true;
        } else if (std::strcmp(arg, "--windowed") == 0) {
            options.windowed = true;
        } else if (std::strcmp(arg, "--no-vsync") == 0) {
            options.vsync = false;
        } else if (std::strcmp(arg, "--verbose") == 0) {
            options.verbose = true;
        } else if (std::strcmp(arg, "--data") == 0) {
            if (!needValue() || *value == '\0') return fail("missing folder after", arg);
            options.dataDir = value;
            options.dataGiven = true;
        } else if (std::strcmp(arg, "--capture") == 0) {
            if (!needValue() || *value == '\0') return fail("missing folder after", arg);
            options.captureDir = value;
        } else if (std::strcmp(arg, "--video") == 0) {
            if (!needValue() || *value == '\0') return fail("missing file after", arg);
            options.videoFile = value;
        } else if (std::strcmp(arg, "--fps") == 0) {
            if (!needValue() || !parseInt(value, 1, kMaxFps, options.fps)) return fail("bad frame rate", value ? value : arg);
        } else if (std::strcmp(arg, "--start") == 0) {
            if (!needValue() || !parseSeconds(value, options.start)) return fail("bad start time", value ? value : arg);
            sawStartEndEvery = true;
        } else if (std::strcmp(arg, "--end") == 0) {
            if (!needValue() || !parseSeconds(value, options.end)) return fail("bad end time", value ? value : arg);
            options.hasEnd = true;
            sawStartEndEvery = true;
        } else if (std::strcmp(arg, "--every") == 0) {
            if (!needValue() || !parseInt(value, 1, 1000000, options.every)) return fail("bad frame step", value ? value : arg);
            sawStartEndEvery = true;
        } else {
            return fail("unknown option", arg);
        }
    }
    if (options.help) {
        std::fputs(usageText(), stdout);
        return ParseResult::ExitOk;
    }
    if (options.version) {
        std::printf("morun %s\n", MORUN_VERSION);
        return ParseResult::ExitOk;
    }
    if (sawStartEndEvery && !options.capturing()) {
        return fail("needs --capture or --video", "--start / --end / --every");
    }
    return ParseResult::Run;
}

}  // namespace app
