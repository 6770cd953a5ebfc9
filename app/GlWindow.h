// The one window and its OpenGL context (SDL2): the GlWindow object that
// opens it (the fullscreen request and its windowed fallback) and closes it,
// event handling and swaps.
//
// Failures are reported in message boxes with the window's fixed texts and
// captions; every failed creation undoes what was done first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

// The window's title in every run of the production.
constexpr const char* kProductionTitle = "morun | nurom";

struct WindowSettings {
    const char* title = kProductionTitle;
    bool hidden = false;  // never shown (capture modes)
    bool vsync = true;
    // Fullscreen instead of a window: the display is given back when the
    // window closes (and the request dropped on the windowed fallback).
    bool fullscreen = false;
    // With fullscreen: cover the display at its own resolution (no mode
    // switch, never the fallback question) instead of switching the display
    // to width x height.
    bool desktopFullscreen = false;
    bool resizable = false;  // a window the user may resize
    int display = 0;         // the display it covers or opens on (SDL's index)
};

// A window never shown, whose swaps never wait for the display (the
// capture modes, the benchmarks).
inline WindowSettings hiddenWindowSettings(const char* title = kProductionTitle) {
    WindowSettings settings;
    settings.title = title;
    settings.hidden = true;
    settings.vsync = false;
    return settings;
}

// The program's one window and its current double-buffered RGBA context (8
// bits a channel, 24 depth bits), for as long as the object lives: the
// constructor opens it with a client size of width x height, and the
// destructor closes it on every path, giving a fullscreen display back and
// showing the cursor again. Whoever draws in it places the picture for its
// drawable (glDrawableSize). Failures are reported (message boxes) and leave
// nothing open. One at a time.
class GlWindow {
public:
    GlWindow(int width, int height, const WindowSettings& settings = {});
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    bool isOpen() const { return open_; }
    // Closes the window and opens one of width x height with the same
    // settings; false after a reported failure (nothing open then).
    bool reopen(int width, int height);
    // Closes it now (reports each failed release); the destructor then does nothing.
    void close();

private:
    WindowSettings settings_;
    bool open_ = false;
};
// Whether a window is open.
bool hasGlWindow();
// False only while the window is minimised (as pollOneEvent last saw it).
bool glWindowActive();
// Asks SDL for what every GL context of the program has (8 bits a channel
// in 32-bit pixels, 24 depth bits, no stencil or accumulation buffer,
// double-buffered); before the context is made.
void requestGlAttributes();

enum class EventResult { None, Handled, Quit };
// Takes one pending event without blocking: None when there was none, Quit for
// a close request.
EventResult pollOneEvent();
// Takes every pending event (while loading: the window answers and a quit
// request is latched), without blocking.
void pumpEvents();
// Whether the run was asked to end by something that must not be lost
// between two frames: an Escape press (latched however short it was), a
// close request taken by pumpEvents, or an interrupt (Ctrl-C, SIGTERM).
bool endRequested();
// Forgets the latched Escape press and close request (a new run of the loop).
void clearEndRequests();
// Presents the back buffer (no-op without a window).
void swapGlBuffers();
// Sets the window's title (no-op without a window).
void setGlWindowTitle(const char* title);
// Asks for a new client size (the change arrives as an event).
void resizeGlWindow(int width, int height);
// The drawable's size in pixels (high-DPI aware); 0 x 0 without a window.
void glDrawableSize(int& width, int& height);
// True once after the window's size changed (an event handled by pollOneEvent).
bool takeWindowResized();
// The largest usable window size on the window's display (without a
// window: on `display`); false when SDL can't tell.
bool usableDisplaySize(int& width, int& height, int display = 0);
// The displays SDL knows (0 when it can't start its video), and one line
// for each: its number, name, position and size.
int displayCount();
std::vector<std::string> displayDescriptions();
// The refresh rate of the window's display in Hz (0 when it does not say).
double displayRefreshRate();

// Windows virtual-key code of an SDL key, 0 when it has none.
int virtualKeyCode(int sdlKeycode);
// The + and - keys' codes: the main keyboard's (VK_OEM_PLUS, VK_OEM_MINUS)
// and the keypad's (VK_ADD, VK_SUBTRACT).
constexpr int kKeyPlus = 0xBB;
constexpr int kKeyMinus = 0xBD;
constexpr int kKeyPadPlus = 0x6B;
constexpr int kKeyPadMinus = 0x6D;

// One key press as pollOneEvent saw it (virtual-key code, Shift held, a
// repeat of a held key), for the keys that act once per press; and the
// releases, for a key held to mark a span. Control and Alt combinations
// come here too (Alt ones never reach keyDown).
struct KeyPress {
    int key = 0;
    bool shift = false;
    bool repeat = false;
    bool control = false;
    bool alt = false;
    bool released = false;
};
// Takes the oldest key press (or release) not yet taken; false when there
// is none. The last 128 are kept, older ones dropped.
bool takeKeyPress(KeyPress& press);
// Forgets the presses not yet taken.
void clearKeyPresses();

// The mouse as pollOneEvent saw it: the left button going down or up, the
// pointer moving (consecutive moves merged into the last), the wheel
// (notches away from the user are positive). Positions in drawable pixels
// from its top-left corner.
enum class MouseKind { Down, Up, Move, Wheel };
struct MouseInput {
    MouseKind kind = MouseKind::Move;
    int x = 0;
    int y = 0;
    int wheel = 0;
};
// Takes the oldest mouse input not yet taken; false when there is none (the
// last 128 are kept).
bool takeMouseInput(MouseInput& input);
void clearMouseInputs();
// Shows the mouse cursor over the window, or puts it back as the window has
// it (hidden in fullscreen, shown in a window).
void showMouseCursor(bool show);

}  // namespace app
