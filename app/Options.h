// Command-line options. With none given the program fills the display at
// its own resolution and reads the production in ./data. The options are
// declared once, in a table in Options.cpp: the usage text, the parsing and
// each value's check come from it.
#pragma once

#include <string>
#include <vector>

namespace app {

struct Options {
    std::string dataDir = "data";
    bool dataGiven = false;   // --data DIR; otherwise the bundled production is looked for
    bool windowed = false;    // a resizable window instead of the desktop's fullscreen
    bool modeSwitch = false;  // fullscreen by switching the display to 640 x 480
    bool lowRes = false;      // draw at 640 x 480 and scale up (linear)
    bool vsync = true;
    bool verbose = false;      // the program's own lines: folder, GL, sizes, sound, frame rate
    bool debugOutput = false;  // the readers' debug output to stderr
    bool dev = false;         // the authoring mode: keys, status line, reloads
    // Headless, deterministic rendering.
    std::string captureDir;  // --capture DIR: PNG frames
    std::string videoFile;   // --video FILE: frames and the track piped to ffmpeg
    int fps = 60;
    double start = 0.0;      // write frames with start <= t
    double end = -1.0;       // stop after the last frame with t < end (< 0: no end)
    bool hasEnd = false;
    int every = 1;           // with --capture: every K-th frame, from the range's first one
    bool overwrite = false;  // replace earlier frames in the capture folder, or the video file
    // --check [DIR]: check the production in DIR (default: the folder a run plays) and exit.
    bool check = false;
    std::string checkDir;
    int width = 640;         // --size: the captured frames (the picture fits inside)
    int height = 480;
    bool help = false;
    bool version = false;

    bool capturing() const { return !captureDir.empty() || !videoFile.empty(); }
};

enum class ParseResult { Run, ExitOk, ExitUsage };

// Fills `options`; on --help / --version prints to stdout (ExitOk); on an
// unknown option or a bad value prints the reason and the usage to stderr
// (ExitUsage, exit code 2).
ParseResult parseOptions(int argc, const char* const* argv, Options& options);
const char* usageText();

// An option as the usage lists it, in the usage's order: its name, its
// value's name ("DIR"; null for none) and its help ('\n' between the
// usage's lines). The manual page's option list is made from these.
struct ListedOption {
    const char* name;
    const char* value;
    const char* help;
};
std::vector<ListedOption> listedOptions();

}  // namespace app
