/*
 * Routes message boxes and debug text through replaceable sinks, and supplies pauses, a clock, the
 * search for the data folder and a register of files to delete on a forced exit. A box goes to the
 * installed handler first, then to the window system, and ends as a line on stderr with a default
 * answer when none can be shown. The settings sit in one shared record, so a setter affects the
 * calls made after it. The forced-exit slots stay apart from that record and use atomics, because
 * an interrupt handler may read them while a thread is writing one.
 */
#include "platform/Platform.h"

#include "platform/System.h"

#include <SDL.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>
#include <thread>
#include <utility>

namespace platform {
namespace {

// What the program set for its messages, its debug output and its pauses,
// in one record, made on first use (so that a setting made during another
// unit's static initialisation is kept). Only this file's functions read or
// write it.
struct PlatformState {
    MessageBoxHandler messageHandler;  // takes every box (tests)
    BoxFunction boxFunction;           // shows a box instead of SDL
    bool headlessBoxes = false;        // no box is shown, the answer is the default
    DebugSink debugSink;               // takes the debug output
    bool verboseDebug = false;         // the debug output to stderr
    bool verbose = false;              // --verbose
    bool pausesEnabled = true;
};
PlatformState& state() {
    static PlatformState s;
    return s;
}

Uint32 sdlIconFlag(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Warning: return SDL_MESSAGEBOX_WARNING;
        case MessageIcon::Error: return SDL_MESSAGEBOX_ERROR;
        case MessageIcon::Information: return SDL_MESSAGEBOX_INFORMATION;
        case MessageIcon::None: break;
    }
    return 0;
}

// SDL reports a box closed with its window's close button as button id -1.
constexpr int kClosedButtonId = -1;

// Each button's id is the numeric value of its MessageAnswer, so the id SDL hands back casts
// straight to the answer. Return takes the first button and Escape the last; a lone OK takes both
// keys.
BoxResult sdlMessageBox(const char* caption, const char* text, MessageButtons buttons, MessageIcon icon) {
    SDL_MessageBoxButtonData data[2] = {};
    int count = 0;
    switch (buttons) {
        case MessageButtons::Ok:
            data[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                       static_cast<int>(MessageAnswer::Ok), "OK"};
            count = 1;
            break;
        case MessageButtons::YesNo:
            data[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, static_cast<int>(MessageAnswer::Yes), "Yes"};
            data[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, static_cast<int>(MessageAnswer::No), "No"};
            count = 2;
            break;
        case MessageButtons::RetryCancel:
            data[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, static_cast<int>(MessageAnswer::Retry), "Retry"};
            data[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, static_cast<int>(MessageAnswer::Cancel), "Cancel"};
            count = 2;
            break;
    }
    SDL_MessageBoxData box = {};
    box.flags = sdlIconFlag(icon);
    box.window = nullptr;
    box.title = caption;
    box.message = text;
    box.numbuttons = count;
    box.buttons = data;
    int pressed = kClosedButtonId;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) return BoxResult{BoxOutcome::NotShown, MessageAnswer::Ok};
    // Every MessageAnswer is 0 or more, so -1 cannot be mistaken for a button. The Ok stored here
    // is only a filler: windowSystemBox reads the outcome and asks closedAnswer instead.
    if (pressed <= kClosedButtonId) return BoxResult{BoxOutcome::Closed, MessageAnswer::Ok};
    return BoxResult{BoxOutcome::Pressed, static_cast<MessageAnswer>(pressed)};
}

// Headless mode comes before the replaceable box function, which is then not called either. For a
// Yes/No box, closing it gives No, while failing to show it prints the text and gives Yes.
MessageAnswer windowSystemBox(const char* caption, const char* text, MessageButtons buttons,
                              MessageIcon icon) {
    BoxResult result;  // headless: not shown
    if (!state().headlessBoxes) {
        result = state().boxFunction ? state().boxFunction(caption, text, buttons, icon)
                                     : sdlMessageBox(caption, text, buttons, icon);
    }
    switch (result.outcome) {
        case BoxOutcome::Pressed: return result.pressed;
        case BoxOutcome::Closed: return closedAnswer(buttons);
        case BoxOutcome::NotShown: break;
    }
    std::fprintf(stderr, "%s: %s\n", caption, text);
    return defaultAnswer(buttons);
}

}  // namespace

MessageAnswer defaultAnswer(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::YesNo: return MessageAnswer::Yes;
        case MessageButtons::RetryCancel: return MessageAnswer::Retry;
        case MessageButtons::Ok: break;
    }
    return MessageAnswer::Ok;
}

MessageAnswer closedAnswer(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::YesNo: return MessageAnswer::No;
        case MessageButtons::RetryCancel: return MessageAnswer::Cancel;
        case MessageButtons::Ok: break;
    }
    return MessageAnswer::Ok;
}

MessageAnswer showMessageBox(const char* caption, const char* text, MessageButtons buttons,
                             MessageIcon icon) {
    // A handler takes the box even in headless mode, and nothing is printed to stderr for it.
    if (state().messageHandler) return state().messageHandler(caption, text, buttons, icon);
    return windowSystemBox(caption, text, buttons, icon);
}

void setMessageBoxHandler(MessageBoxHandler handler) { state().messageHandler = std::move(handler); }
void setBoxFunction(BoxFunction function) { state().boxFunction = std::move(function); }
void setHeadlessMessageBoxes(bool headless) { state().headlessBoxes = headless; }

void debugOutput(const char* text) {
    if (text == nullptr) return;
    // A sink takes precedence over stderr, so a text never goes to both.
    if (state().debugSink) {
        state().debugSink(text);
    } else if (state().verboseDebug) {
        std::fputs(text, stderr);
    }
}

void readerOutput(const char* text) {
    if (text == nullptr) return;
    if (state().debugSink) {
        state().debugSink(text);
    } else {
        std::fputs(text, stdout);
    }
}

void debugPrintf(const char* format, ...) {
    // Leaves before formatting when debugOutput would discard the text anyway.
    if (!state().debugSink && !state().verboseDebug) return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // vsnprintf writes at most 1023 characters and a terminating null, so a longer text is cut but
    // still ends properly.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    debugOutput(buffer);
}

void setDebugSink(DebugSink sink) { state().debugSink = std::move(sink); }
void setVerboseDebug(bool verbose) { state().verboseDebug = verbose; }
void setVerbose(bool verbose) { state().verbose = verbose; }
bool verbose() { return state().verbose; }

void delayMs(unsigned milliseconds) {
    // Zero returns here too, so delayMs(0) does not even yield the thread.
    if (!state().pausesEnabled || milliseconds == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
void setPausesEnabled(bool enabled) { state().pausesEnabled = enabled; }
bool pausesEnabled() { return state().pausesEnabled; }

double monotonicSeconds() {
    using Clock = std::chrono::steady_clock;
    // The origin is fixed by the first call, and before the second reading of the clock below, so
    // the result starts near 0 and is never negative.
    static const Clock::time_point origin = Clock::now();
    return std::chrono::duration<double>(Clock::now() - origin).count();
}

}  // namespace platform

namespace platform {
namespace {
constexpr const char* kDefaultDataDir = "data";
}  // namespace

std::string findDefaultDataDir(const char* marker) {
    namespace fs = std::filesystem;
    // A ./data folder wins by existing alone; the marker is looked for only in the candidates
    // below.
    if (pathKind(kDefaultDataDir) == PathKind::Directory) return kDefaultDataDir;
    std::vector<fs::path> candidates;
    if (char* base = SDL_GetBasePath()) {
        const fs::path exeDir = pathFromUtf8(base);  // SDL gives UTF-8
        // SDL allocated this text for the caller; it can be freed here because exeDir already
        // holds its own copy.
        SDL_free(base);
        candidates = {exeDir / kDefaultDataDir, exeDir / ".." / kDefaultDataDir,
                      exeDir / ".." / "share" / "morun" / kDefaultDataDir};
    }
#ifdef MORUN_SOURCE_DATA_DIR
    candidates.push_back(pathFromUtf8(MORUN_SOURCE_DATA_DIR));
#endif
    for (const fs::path& dir : candidates) {
        // The marker file (the script) tells a production from an unrelated "data" folder.
        if (pathKind(utf8FromPath(dir / pathFromUtf8(marker))) == PathKind::File) {
            std::error_code ec;
            // Folds away the ".." parts: /x/build/../data becomes /x/data. If that fails, the
            // unfolded path is returned, which names the same folder.
            const fs::path found = fs::weakly_canonical(dir, ec);
            return utf8FromPath(ec ? dir : found);
        }
    }
    // Nothing matched, so the relative name is returned although no such folder exists; the caller
    // meets the failure when it opens a file there.
    return kDefaultDataDir;
}

// Both "data" and "data/" with "a.txt" give "data/a.txt". A null name counts as empty, so "data"
// then gives "data/".
std::string joinPath(const std::string& dir, const char* name) {
    const std::string file = name != nullptr ? name : "";
    if (dir.empty()) return file;
    return dir.back() == '/' ? dir + file : dir + "/" + file;
}

// The errno alone decides; the path is not looked at.
bool pathTooLong(const char*, int error) { return error == ENAMETOOLONG; }

namespace {
// One registered path. state: 0 free, 1 being written, 2 registered.
struct ForcedExitSlot {
    // Only a thread that has moved the state to 1 may touch the path, and readers use the path
    // only in state 2.
    std::atomic<int> state{0};
    char path[kForcedExitPathBytes] = {};
};
ForcedExitSlot gForcedExitSlots[kForcedExitFiles];
}  // namespace

void removeOnForcedExit(const std::string& path) {
    // The terminating null needs a byte as well, so 4095 characters is the longest path that fits.
    if (path.size() >= kForcedExitPathBytes) return;
    for (ForcedExitSlot& slot : gForcedExitSlots) {
        // Declared afresh for each slot because a failed exchange overwrites it with the state it
        // found.
        int free = 0;
        if (!slot.state.compare_exchange_strong(free, 1)) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        // Stored after the copy, so whoever sees 2 also sees the whole path.
        slot.state.store(2);
        return;
    }
}

// Frees the first slot holding this path and stops; a path registered twice needs two calls. An
// unregistered path changes nothing.
void keepOnForcedExit(const std::string& path) {
    for (ForcedExitSlot& slot : gForcedExitSlots) {
        int registered = 2;
        if (slot.state.load() != registered || path != slot.path) continue;
        // Claiming the slot through state 1 hides it from removeForcedExitFiles before its text is
        // cleared.
        if (slot.state.compare_exchange_strong(registered, 1)) {
            slot.path[0] = '\0';
            slot.state.store(0);
        }
        return;
    }
}

// Slots in state 0 or 1 are skipped, so a half-written path is never passed on. The slots keep
// their state, and a second call would pass the same paths again.
void removeForcedExitFiles(void (*remove)(const char* path)) {
    for (ForcedExitSlot& slot : gForcedExitSlots) {
        if (slot.state.load() == 2) remove(slot.path);
    }
}

std::string fileErrorText(int error) {
    // kNotRegularFile is EINVAL, so that errno gets this wording whichever operation set it.
    return error == kNotRegularFile ? "not a regular file" : std::strerror(error);
}

}  // namespace platform
