// Thin SDL-facing services shared by the whole program: message boxes, the
// debug-output channel, pauses and the monotonic clock.
//
// Message boxes and debug output go through replaceable sinks so that tests
// observe them without opening a window or writing to a terminal.
#pragma once

#include <functional>
#include <string>

namespace platform {

enum class MessageButtons { Ok, YesNo, RetryCancel };
enum class MessageIcon { None, Warning, Error, Information };
enum class MessageAnswer { Ok, Yes, No, Retry, Cancel };

using MessageBoxHandler =
    std::function<MessageAnswer(const char* caption, const char* text, MessageButtons, MessageIcon)>;

// Shows a modal box with no owner window and waits for the answer. Without a
// display (or in headless mode) the text goes to stderr as "CAPTION: TEXT" and
// the default answer is taken: Yes for Yes/No, Retry for Retry/Cancel, OK.
// A box the viewer closes with its window's close button answers No, Cancel
// or OK: closing the fullscreen question ends the program, closing a GL error
// report ends the run.
MessageAnswer showMessageBox(const char* caption, const char* text, MessageButtons buttons,
                             MessageIcon icon);
// Replaces the whole box, answer included (the recording sinks of tests); an
// empty handler restores the real one.
void setMessageBoxHandler(MessageBoxHandler handler);
// Headless runs never try to show a real box.
void setHeadlessMessageBoxes(bool headless);
// The answer taken when no box can be shown.
MessageAnswer defaultAnswer(MessageButtons buttons);
// The answer of a box closed without pressing a button.
MessageAnswer closedAnswer(MessageButtons buttons);

// What the window system made of a box: a button pressed, the box closed
// with its window's close button, or no box shown at all (no display).
enum class BoxOutcome { Pressed, Closed, NotShown };
struct BoxResult {
    BoxOutcome outcome = BoxOutcome::NotShown;
    MessageAnswer pressed = MessageAnswer::Ok;  // with Pressed: the button
};
using BoxFunction =
    std::function<BoxResult(const char* caption, const char* text, MessageButtons, MessageIcon)>;
// Replaces only the window system's box (SDL_ShowMessageBox), so that tests
// drive the answers given for each outcome; empty restores SDL's.
void setBoxFunction(BoxFunction function);

using DebugSink = std::function<void(const char* text)>;

// The debugger output channel: texts are passed on unchanged, without an
// added line end. Discarded unless verbose output or a sink is installed.
void debugOutput(const char* text);
// printf-style convenience over debugOutput (texts longer than 1023
// characters are cut).
void debugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void setDebugSink(DebugSink sink);
// A reader's own console line (a path it cannot open or take): standard
// output, or the debug sink while one is installed, so a harness that
// silences the debug output silences every reader.
void readerOutput(const char* text);
// Verbose: debug output written to stderr (when no sink is installed).
void setVerboseDebug(bool verbose);

// The program's own account of what it does (--verbose): the lines it
// prints to stderr beside the readers' debug output, which stays separate.
void setVerbose(bool verbose);
bool verbose();

// Pauses the calling thread. Skipped (returns at once) while pauses are
// disabled, as in the deterministic capture modes.
void delayMs(unsigned milliseconds);
void setPausesEnabled(bool enabled);
bool pausesEnabled();

// Seconds from an arbitrary origin on a monotonic high-resolution clock.
double monotonicSeconds();

}  // namespace platform

namespace platform {

// The folder read when no --data is given: ./data when it exists, else the
// bundled production beside the executable (EXE_DIR/data as in the Windows
// package, EXE_DIR/../data for build/ inside the source tree,
// EXE_DIR/../share/morun/data when installed), else the source tree the
// program was built from. A folder counts when it holds the file `marker`
// (the production's script). "data" when none of them exists.
std::string findDefaultDataDir(const char* marker);
// The path of the file `name` in the folder `dir`: DIR/NAME (one separator
// between them however DIR ends), NAME alone for an empty DIR. Names keep
// their exact case. The one rule every reader of a production joins by.
std::string joinPath(const std::string& dir, const char* name);
// Whether opening `path` (through platform::openFile) failed with `error`,
// its errno, because the system refuses a path of its length, rather than
// because the file is missing or unreadable.
bool pathTooLong(const char* path, int error);

}  // namespace platform
