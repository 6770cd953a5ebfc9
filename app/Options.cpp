#include "app/Options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace app {
namespace {

constexpr int kMaxFps = 1000;
constexpr long kMaxSizeText = 1000000;  // a parse bound; the GL's limits come later

// "WxH" with two positive whole numbers.
bool parseSize(const char* text, int& width, int& height) {
    if (text == nullptr) return false;
    const char* p = text;
    long values[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        if (*p < '0' || *p > '9') return false;
        long v = 0;
        while (*p >= '0' && *p <= '9') {
            v = v * 10 + (*p - '0');
            if (v > kMaxSizeText) return false;
            ++p;
        }
        if (v <= 0) return false;
        values[i] = v;
        if (i == 0) {
            if (*p != 'x' && *p != 'X') return false;
            ++p;
        }
    }
    if (*p != '\0') return false;
    width = static_cast<int>(values[0]);
    height = static_cast<int>(values[1]);
    return true;
}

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

// An option given last without its value.
ParseResult missingValue(const char* option, const char* what) {
    std::fprintf(stderr, "morun: %s needs %s\n%s", option, what, usageText());
    return ParseResult::ExitUsage;
}

}  // namespace

const char* usageText() {
    // At most 80 columns a line.
    return "usage: morun [options]        (Escape quits; so does Ctrl-C)\n"
           "  --data DIR     read the production from DIR (default ./data, else the bundled\n"
           "                 one)\n"
           "  --windowed     a resizable window (1280 x 960 where it fits), not fullscreen\n"
           "  --mode-switch  fullscreen by switching the display to 640 x 480\n"
           "  --low-res      draw at 640 x 480 and scale up to the screen (linear filter)\n"
           "  --no-vsync     swap interval 0\n"
           "  --verbose      say what the run does: folder, GL, sizes, sound, frame rate\n"
           "  --debug-output the file readers' debug output to stderr\n"
           "  --dev          authoring mode: Space pause, Left/Right seek 1 s (Shift: 10 s),\n"
           "                 Page Up/Down previous/next scene, [ ] loop region, L loop,\n"
           "                 Home restart; status in the title, reload on file changes\n"
           "  --capture DIR  headless render: frame k at t = 0.2 + k / FPS as DIR/NNNNNN.png\n"
           "  --video FILE   the same frames and the track encoded by ffmpeg into FILE\n"
           "  --fps N        frame rate of --capture / --video (default 60)\n"
           "  --start T      with --capture / --video: write frames with t >= T\n"
           "  --end T        with --capture / --video: stop after the last frame with t < T\n"
           "  --every K      with --capture: every K-th frame from the first one written\n"
           "  --overwrite    replace the frames of an earlier capture, or the video file\n"
           "  --check [DIR]  check the production in DIR (default: the folder a run would\n"
           "                 play) and exit: one line per finding, exit code 1 when any\n"
           "                 is an error\n"
           "  --size WxH     with --capture / --video: frame size, picture centred\n"
           "                 (default 640x480)\n"
           "  --help         this text\n"
           "  --version      the program's version\n";
}

ParseResult parseOptions(int argc, const char* const* argv, Options& options) {
    bool sawStartEndEvery = false;
    bool sawSize = false;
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
        } else if (std::strcmp(arg, "--mode-switch") == 0) {
            options.modeSwitch = true;
        } else if (std::strcmp(arg, "--low-res") == 0) {
            options.lowRes = true;
        } else if (std::strcmp(arg, "--no-vsync") == 0) {
            options.vsync = false;
        } else if (std::strcmp(arg, "--verbose") == 0) {
            options.verbose = true;
        } else if (std::strcmp(arg, "--debug-output") == 0) {
            options.debugOutput = true;
        } else if (std::strcmp(arg, "--overwrite") == 0) {
            options.overwrite = true;
        } else if (std::strcmp(arg, "--dev") == 0) {
            options.dev = true;
        } else if (std::strcmp(arg, "--check") == 0) {
            options.check = true;
            // An optional folder: the next argument unless it is an option.
            if (value != nullptr && *value != '\0' && std::strncmp(value, "--", 2) != 0) {
                options.checkDir = value;
                ++i;
            }
        } else if (std::strcmp(arg, "--data") == 0) {
            if (!needValue() || *value == '\0') return missingValue(arg, "a folder");
            options.dataDir = value;
            options.dataGiven = true;
        } else if (std::strcmp(arg, "--capture") == 0) {
            if (!needValue() || *value == '\0') return missingValue(arg, "a folder");
            options.captureDir = value;
        } else if (std::strcmp(arg, "--video") == 0) {
            if (!needValue() || *value == '\0') return missingValue(arg, "a file name");
            options.videoFile = value;
        } else if (std::strcmp(arg, "--fps") == 0) {
            if (!needValue()) return missingValue(arg, "a frame rate");
            if (!parseInt(value, 1, kMaxFps, options.fps)) return fail("bad frame rate", value);
        } else if (std::strcmp(arg, "--start") == 0) {
            if (!needValue()) return missingValue(arg, "a time in seconds");
            if (!parseSeconds(value, options.start)) return fail("bad start time", value);
            sawStartEndEvery = true;
        } else if (std::strcmp(arg, "--end") == 0) {
            if (!needValue()) return missingValue(arg, "a time in seconds");
            if (!parseSeconds(value, options.end)) return fail("bad end time", value);
            options.hasEnd = true;
            sawStartEndEvery = true;
        } else if (std::strcmp(arg, "--every") == 0) {
            if (!needValue()) return missingValue(arg, "a frame step");
            if (!parseInt(value, 1, 1000000, options.every)) return fail("bad frame step", value);
            sawStartEndEvery = true;
        } else if (std::strcmp(arg, "--size") == 0) {
            if (!needValue()) return missingValue(arg, "a size WxH");
            if (!parseSize(value, options.width, options.height)) {
                std::fprintf(stderr, "morun: bad size %s: expected WxH, two positive whole numbers (e.g. 1920x1080)\n",
                             value);
                return ParseResult::ExitUsage;
            }
            sawSize = true;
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
    if (options.check && options.capturing()) {
        return fail("cannot be combined with --capture or --video", "--check");
    }
    if (options.dev && (options.check || options.capturing())) {
        return fail("cannot be combined with --check, --capture or --video", "--dev");
    }
    if (options.overwrite && !options.capturing()) {
        return fail("needs --capture or --video", "--overwrite");
    }
    if (sawStartEndEvery && !options.capturing()) {
        return fail("needs --capture or --video", "--start / --end / --every");
    }
    if (sawSize && !options.capturing()) {
        std::fprintf(stderr, "morun: --size needs --capture or --video\n");
        return ParseResult::ExitUsage;
    }
    if (!options.videoFile.empty() && (options.width % 2 != 0 || options.height % 2 != 0)) {
        std::fprintf(stderr, "morun: --video needs an even width and height, not %dx%d\n", options.width,
                     options.height);
        return ParseResult::ExitUsage;
    }
    return ParseResult::Run;
}

}  // namespace app
