#include "app/Options.h"

#include "capture/CaptureFormat.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace app {
namespace {

constexpr int kMaxFps = 1000;
constexpr long kMaxRateTerm = 1000000;  // numerator and denominator of a fractional rate
constexpr int kMaxQuality = 63;         // the largest --crf of any format (each row has its own)
constexpr int kMaxParts = 10000;
constexpr int kMaxEvery = 1000000;
constexpr long kMaxSizeText = 1000000;  // a parse bound; the GL's limits come later
constexpr int kMaxDisplay = 1000;       // a parse bound; the displays there are counted at start-up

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

// A whole number of 1 to `high`, without sign or other characters; the
// text after it in `rest`.
bool parseTerm(const char* text, long high, long& out, const char*& rest) {
    if (text == nullptr || *text < '0' || *text > '9') return false;
    long v = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        v = v * 10 + (*text - '0');
        if (v > high) return false;
    }
    rest = text;
    out = v;
    return v > 0;
}

// A frame rate: N or N/D, above 0 and at most kMaxFps frames a second.
bool parseRate(const char* text, FrameRate& out) {
    long num = 0, den = 1;
    const char* rest = nullptr;
    if (!parseTerm(text, kMaxRateTerm, num, rest)) return false;
    if (*rest == '/' && !parseTerm(rest + 1, kMaxRateTerm, den, rest)) return false;
    if (*rest != '\0' || num > static_cast<long>(kMaxFps) * den) return false;
    out = FrameRate(static_cast<std::int64_t>(num), static_cast<std::int64_t>(den));
    return true;
}

// "I/N" with 1 <= I <= N.
bool parsePart(const char* text, int& part, int& parts) {
    long i = 0, n = 0;
    const char* rest = nullptr;
    if (!parseTerm(text, kMaxParts, i, rest) || *rest != '/' || !parseTerm(rest + 1, kMaxParts, n, rest)) {
        return false;
    }
    if (*rest != '\0' || i > n) return false;
    part = static_cast<int>(i);
    parts = static_cast<int>(n);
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

// What follows an option on the command line.
enum class Value {
    None,
    Text,      // a required value; an empty one counts as missing
    Number,    // a required value; an empty one is a bad value
    Optional,  // the next argument unless it is empty or an option
};

// Stores an option (and its value: null for none) in the options; false for
// a bad value.
using Take = bool (*)(Options& options, const char* value);

// A field of the options or of their capture settings (`bool X::*`).
template <auto flag, bool value = true>
bool setFlag(Options& options, const char*) {
    options.*flag = value;
    return true;
}

template <auto text>  // `std::string X::*`
bool setText(Options& options, const char* value) {
    options.*text = value;
    return true;
}

struct OptionRow {
    const char* name;
    const char* value;  // the value's name in the usage ("DIR"); null for none
    Value kind;
    // The usage's text: '\n' goes on under the first line. Null: not listed.
    const char* help;
    const char* needs;  // what a missing value is: "--data needs a folder"
    Take take;
    // The line for a bad value ("bad frame rate: VALUE", then the usage);
    // null when `take` says it itself, without the usage.
    const char* bad;
};

// Every option the program takes, in the usage's order: the usage, the
// parsing and each value's check all come from this one list. (A table of
// the program's own, not an option library: the usage's layout, each
// message and exit code stay exactly as documented, and the Windows and web
// builds need nothing more.)
const OptionRow kOptions[] = {
    {"--data", "DIR", Value::Text, "read the production from DIR (default ./data, else the bundled\none)",
     "a folder",
     [](Options& o, const char* value) {
         o.dataDir = value;
         o.dataGiven = true;
         return true;
     },
     nullptr},
    {"--windowed", nullptr, Value::None, "a resizable window (1280 x 960 where it fits), not fullscreen", nullptr,
     setFlag<&Options::windowed>, nullptr},
    {"--mode-switch", nullptr, Value::None, "fullscreen by switching the display to 640 x 480", nullptr,
     setFlag<&Options::modeSwitch>, nullptr},
    {"--low-res", nullptr, Value::None, "draw at 640 x 480 and scale up to the screen (linear filter)", nullptr,
     setFlag<&Options::lowRes>, nullptr},
    {"--no-vsync", nullptr, Value::None, "swap interval 0", nullptr, setFlag<&Options::vsync, false>, nullptr},
    {"--motion", "MODE", Value::Text,
     "grid (default): the motion steps on a 60 Hz grid, so the\n"
     "picture at t is the same at any frame rate; frames: one step\n"
     "per drawn frame, the motion's speed following the frame rate",
     "a mode (grid or frames)",
     [](Options& o, const char* value) { return timeline::parseMotionMode(value, o.motion); }, "bad motion mode"},
    {"--verbose", nullptr, Value::None, "say what the run does: folder, GL, sizes, sound, frame rate", nullptr,
     setFlag<&Options::verbose>, nullptr},
    {"--debug-output", nullptr, Value::None, "the file readers' debug output to stderr", nullptr,
     setFlag<&Options::debugOutput>, nullptr},
    {"--dev", nullptr, Value::None,
     "authoring mode: Space pause, Left/Right seek 1 s (Shift: 10 s),\n"
     "Page Up/Down previous/next scene, [ ] loop region, L loop,\n"
     "Home restart; status in the title, reload on file changes",
     nullptr, setFlag<&Options::dev>, nullptr},
    {"--av-offset", "MS", Value::Number,
     "show the pictures MS milliseconds later than the sound (-500 to\n"
     "500; negative: earlier), for a room whose sound comes late",
     "a time in milliseconds",
     [](Options& o, const char* value) {
         if (parseInt(value, -kMaxAvOffsetMs, kMaxAvOffsetMs, o.avOffsetMs)) return true;
         std::fprintf(stderr, "morun: bad --av-offset %s: a whole number of milliseconds from %d to %d\n", value,
                      -kMaxAvOffsetMs, kMaxAvOffsetMs);
         return false;
     },
     nullptr},
    {"--calibrate", nullptr, Value::None,
     "a sync test (a flash and a click each beat): + / - move the\n"
     "offset by 5 ms, Escape prints the --av-offset to use",
     nullptr, setFlag<&Options::calibrate>, nullptr},
    {"--audio-device", "NAME", Value::Text, "play through the sound device NAME (see --list-audio-devices)",
     "a device name", setText<&Options::audioDevice>, nullptr},
    {"--list-audio-devices", nullptr, Value::None, "the sound devices' names, one per line", nullptr,
     setFlag<&Options::listAudioDevices>, nullptr},
    {"--display", "N", Value::Number, "fullscreen (or the window) on display N (see --list-displays)",
     "a display number",
     [](Options& o, const char* value) {
         if (parseInt(value, 0, kMaxDisplay, o.display)) return true;
         std::fprintf(stderr, "morun: bad --display %s: a display number from 0 (see --list-displays)\n", value);
         return false;
     },
     nullptr},
    {"--list-displays", nullptr, Value::None, "the displays, one per line: number, name, size", nullptr,
     setFlag<&Options::listDisplays>, nullptr},
    {"--loop", nullptr, Value::None, "at the track's end start again from the beginning, until quit",
     nullptr, setFlag<&Options::loop>, nullptr},
    {"--capture", "DIR", Value::Text, "headless render: frame k at t = 0.2 + k / FPS as DIR/NNNNNN.png", "a folder",
     setText<&Options::captureDir>, nullptr},
    {"--video", "FILE", Value::Text, "the same frames and the track encoded by ffmpeg into FILE:\n"
     ".mp4 H.264, .mkv lossless FFV1, .mov ProRes 422 HQ, .webm VP9",
     "a file name",
     setText<&Options::videoFile>, nullptr},
    {"--audio", "FILE", Value::Text, "the track of the capture's range alone, as .wav or .flac", "a file name",
     setText<&Options::audioFile>, nullptr},
    {"--fps", "N[/D]", Value::Number, "frame rate of --capture / --video: 60 (default), 144,\n60000/1001, ...",
     "a frame rate",
     [](Options& o, const char* value) {
         if (parseRate(value, o.fps)) return true;
         std::fprintf(stderr, "morun: bad frame rate %s: a whole number or a fraction N/D, above 0 and at most %d\n",
                      value, kMaxFps);
         return false;
     },
     nullptr},
    {"--crf", "N", Value::Number, "with a lossy --video (.mp4, .webm): its constant quality", "a quality",
     [](Options& o, const char* value) { return parseInt(value, 0, kMaxQuality, o.crf); }, "bad quality"},
    {"--part", "I/N", Value::Number,
     "with --capture / --video: the I-th of N equal slices of the\n"
     "range; together they are the whole capture, byte for byte",
     "a part I/N", [](Options& o, const char* value) { return parsePart(value, o.part, o.parts); }, "bad part"},
    {"--start", "T", Value::Number,
     "with --capture / --video: write frames with t >= T, reached\n"
     "at once (under a trail: within a level of the whole run's)",
     "a time in seconds",
     [](Options& o, const char* value) { return parseSeconds(value, o.start); }, "bad start time"},
    {"--end", "T", Value::Number, "with --capture / --video: stop after the last frame with t < T",
     "a time in seconds",
     [](Options& o, const char* value) {
         if (!parseSeconds(value, o.end)) return false;
         o.hasEnd = true;
         return true;
     },
     "bad end time"},
    {"--every", "K", Value::Number, "with --capture: every K-th frame from the first one written", "a frame step",
     [](Options& o, const char* value) { return parseInt(value, 1, kMaxEvery, o.every); }, "bad frame step"},
    {"--overwrite", nullptr, Value::None, "replace the frames of an earlier capture, or the video file", nullptr,
     setFlag<&Options::overwrite>, nullptr},
    {"--check", "[DIR]", Value::Optional,
     "check the production in DIR (default: the folder a run would\n"
     "play) and exit: one line per finding, exit code 1 when any\n"
     "is an error",
     nullptr,
     [](Options& o, const char* value) {
         o.check = true;
         if (value != nullptr) o.checkDir = value;
         return true;
     },
     nullptr},
    {"--size", "WxH", Value::Number, "with --capture / --video: frame size, picture centred\n(default 640x480)",
     "a size WxH",
     [](Options& o, const char* value) {
         if (parseSize(value, o.width, o.height)) return true;
         std::fprintf(stderr, "morun: bad size %s: expected WxH, two positive whole numbers (e.g. 1920x1080)\n",
                      value);
         return false;
     },
     nullptr},
    {"--help", nullptr, Value::None, "this text", nullptr, setFlag<&Options::help>, nullptr},
    {"-h", nullptr, Value::None, nullptr, nullptr, setFlag<&Options::help>, nullptr},  // --help, not listed
    {"--version", nullptr, Value::None, "the program's version", nullptr, setFlag<&Options::version>, nullptr},
};
constexpr std::size_t kOptionCount = std::size(kOptions);

// The usage's layout: the option and its value in a column of this width
// after two spaces, then one space and the help (below a longer one); at
// most 80 columns a line.
constexpr int kOptionColumn = 14;
constexpr const char* kUsageHead = "usage: morun [options]        (Escape quits; so does Ctrl-C)\n";

const OptionRow* findOption(const char* name) {
    for (const OptionRow& row : kOptions) {
        if (std::strcmp(row.name, name) == 0) return &row;
    }
    return nullptr;
}

std::string buildUsage() {
    std::string usage = kUsageHead;
    const std::string indent(2 + kOptionColumn + 1, ' ');
    for (const ListedOption& row : listedOptions()) {
        std::string option = row.name;
        if (row.value != nullptr) option += std::string(" ") + row.value;
        // A name too long for the column has its text on the lines below.
        if (option.size() > kOptionColumn) option += "\n" + std::string(2 + kOptionColumn, ' ');
        option.resize(std::max<std::size_t>(option.size(), kOptionColumn), ' ');
        usage += "  " + option + " ";
        for (const char* line = row.help; *line != '\0';) {
            const char* end = std::strchr(line, '\n');
            if (end == nullptr) end = line + std::strlen(line);
            if (line != row.help) usage += indent;
            usage.append(line, end);
            usage += '\n';
            line = *end == '\n' ? end + 1 : end;
        }
    }
    return usage;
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

// Takes the option at argv[i] and its value (i moves past it); Run when it
// was taken.
ParseResult takeOption(const OptionRow& row, int argc, const char* const* argv, int& i, Options& options) {
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    const char* value = nullptr;
    switch (row.kind) {
        case Value::None: break;
        case Value::Optional:
            if (next != nullptr && *next != '\0' && std::strncmp(next, "--", 2) != 0) value = argv[++i];
            break;
        case Value::Text:
        case Value::Number:
            if (next == nullptr || (row.kind == Value::Text && *next == '\0')) return missingValue(row.name, row.needs);
            value = argv[++i];
            break;
    }
    if (row.take(options, value)) return ParseResult::Run;
    return row.bad != nullptr ? fail(row.bad, value) : ParseResult::ExitUsage;
}

// Which options were given, by their place in the table.
struct Given {
    bool at[kOptionCount] = {};
    bool operator()(const char* name) const { return at[findOption(name) - kOptions]; }
};

// One line naming what is refused, exit code 2.
ParseResult refuse(const std::string& line) {
    std::fprintf(stderr, "morun: %s\n", line.c_str());
    return ParseResult::ExitUsage;
}

// What the capture's format and the track's take: a known extension, the
// sizes and qualities each encoder accepts, a part of a range of frames.
ParseResult checkFormats(const Options& options, const Given& given) {
    const std::vector<const char*>* encoder = nullptr;
    if (!options.audioFile.empty() && !trackEncoderFor(options.audioFile, encoder)) {
        return refuse(options.audioFile + ": unknown sound format; the known ones are " + knownTrackExtensions());
    }
    if (!options.videoFile.empty() && videoFormatFor(options.videoFile) == nullptr) {
        return refuse(options.videoFile + ": unknown video format; the known ones are " + knownVideoExtensions());
    }
    const CaptureFormat& format = captureFormat(options);
    if (format.evenSize && (options.width % 2 != 0 || options.height % 2 != 0)) {
        return refuse("--video needs an even width and height, not " + std::to_string(options.width) + "x" +
                      std::to_string(options.height));
    }
    if (given("--crf") && format.qualityOption == nullptr) {
        return refuse("--crf needs a lossy --video (.mp4, .webm): the others have no quality to set");
    }
    if (given("--crf") && options.crf > format.maxQuality) {
        return refuse("--crf " + std::to_string(options.crf) + " is beyond " + std::string(format.extension) +
                      "'s encoder (at most " + std::to_string(format.maxQuality) + ")");
    }
    if (given("--part") && !options.drawsFrames()) return refuse("--part needs --capture or --video");
    return ParseResult::Run;
}

// The options that go only together, or not at all.
ParseResult checkCombinations(const Options& options, const Given& given) {
    if (options.check && options.capturing()) {
        return fail("cannot be combined with --capture or --video", "--check");
    }
    if (options.dev && (options.check || options.capturing())) {
        return fail("cannot be combined with --check, --capture or --video", "--dev");
    }
    const bool stage = given("--av-offset") || given("--audio-device") || given("--display") || options.loop;
    if (stage && (options.check || options.capturing())) {
        return fail("cannot be combined with --check, --capture or --video",
                    "--av-offset / --audio-device / --display / --loop");
    }
    if (options.loop && (options.dev || options.calibrate)) {
        return fail("cannot be combined with --dev or --calibrate", "--loop");
    }
    if (options.calibrate && (options.dev || options.check || options.capturing())) {
        return fail("cannot be combined with --dev, --check, --capture or --video", "--calibrate");
    }
    if (options.overwrite && !options.capturing()) {
        return fail("needs --capture or --video", "--overwrite");
    }
    if ((given("--start") || given("--end") || given("--every")) && !options.capturing()) {
        return fail("needs --capture or --video", "--start / --end / --every");
    }
    // One capture mode at a time, and --every only where frames are files:
    // a video has every frame.
    if (!options.captureDir.empty() && !options.videoFile.empty()) {
        return fail("cannot be combined with --video", "--capture");
    }
    if (given("--every") && !options.videoFile.empty()) {
        return fail("cannot be combined with --video (a video has every frame)", "--every");
    }
    if (given("--size") && !options.capturing()) {
        std::fprintf(stderr, "morun: --size needs --capture or --video\n");
        return ParseResult::ExitUsage;
    }
    return checkFormats(options, given);
}

}  // namespace

std::vector<ListedOption> listedOptions() {
    std::vector<ListedOption> listed;
    for (const OptionRow& row : kOptions) {
        if (row.help != nullptr) listed.push_back({row.name, row.value, row.help});
    }
    return listed;
}

const char* usageText() {
    static const std::string usage = buildUsage();
    return usage.c_str();
}

ParseResult parseOptions(int argc, const char* const* argv, Options& options) {
    Given given;
    for (int i = 1; i < argc; ++i) {
        const OptionRow* row = findOption(argv[i]);
        if (row == nullptr) return fail("unknown option", argv[i]);
        const ParseResult taken = takeOption(*row, argc, argv, i, options);
        if (taken != ParseResult::Run) return taken;
        given.at[row - kOptions] = true;
    }
    if (options.help) {
        std::fputs(usageText(), stdout);
        return ParseResult::ExitOk;
    }
    if (options.version) {
        std::printf("morun %s\n", MORUN_VERSION);
        return ParseResult::ExitOk;
    }
    return checkCombinations(options, given);
}

}  // namespace app
