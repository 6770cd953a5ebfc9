// Command-line options. With none given the program fills the display at
// its own resolution and reads the production in ./data. The options are
// declared once, in a table in Options.cpp: the usage text, the parsing and
// each value's check come from it.
#pragma once

#include "capture/CaptureSettings.h"
#include "timeline/Motion.h"

#include <string>
#include <vector>

namespace app {

// The capture's options (--capture, --video, --audio, their rate, size and
// range) are its own record, which the capture takes without the others.
struct Options : CaptureSettings {
    std::string dataDir = "data";
    bool dataGiven = false;   // --data DIR; otherwise the bundled production is looked for
    bool windowed = false;    // a resizable window instead of the desktop's fullscreen
    bool modeSwitch = false;  // fullscreen by switching the display to 640 x 480
    bool lowRes = false;      // draw at 640 x 480 and scale up (linear)
    bool vsync = true;
    timeline::MotionMode motion = timeline::kDefaultMotion;  // --motion grid | frames
    bool verbose = false;      // the program's own lines: folder, GL, sizes, sound, frame rate
    bool debugOutput = false;  // the readers' debug output to stderr
    bool dev = false;         // the authoring mode: keys, status line, reloads
    // The live run's stage: where its sound and picture go.
    int avOffsetMs = 0;          // pictures later than the sound by this much (negative: earlier)
    std::string audioDevice;     // an SDL output device's name; empty: the system's default
    int display = -1;            // the display to cover (or open the window on); < 0: the first
    bool loop = false;           // at the track's end the production starts again
    bool calibrate = false;      // the built-in sync test instead of a production
    bool listAudioDevices = false;
    bool listDisplays = false;
    // --check [DIR]: check the production in DIR (default: the folder a run plays) and exit.
    bool check = false;
    std::string checkDir;
    bool help = false;
    bool version = false;

    bool listing() const { return listAudioDevices || listDisplays; }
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

// The range --av-offset takes, in milliseconds.
constexpr int kMaxAvOffsetMs = 500;

}  // namespace app
