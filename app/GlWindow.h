// The one window and its OpenGL context (SDL2): creation with the fullscreen
// request and its windowed fallback, destruction, event handling and swaps.
//
// Failures are reported in message boxes with the window's fixed texts and
// captions; every failed creation undoes what was done first.
#pragma once

#include <cstdint>

namespace app {

// Key and activation state written by the event handler, read by the loop.
extern std::uint8_t keyDown[256];  // one flag per Windows virtual-key code
extern bool windowActive;          // false only while the window is minimised

struct WindowSettings {
    bool hidden = false;  // never shown (capture modes)
    bool vsync = true;
    // With a fullscreen request: cover the display at its own resolution
    // (no mode switch, never the fallback question) instead of switching the
    // display to width x height.
    bool desktopFullscreen = false;
    bool resizable = false;  // a window the user may resize
};

// Opens a window of client size width x height with a current double-buffered
// RGBA context (8 alpha bits, 24 depth bits). The fullscreen request is kept
// with the window (cleared on the windowed fallback) for killGlWindow, which
// gives the display back. The Demo's picture is fitted to the drawable. False
// after a reported failure.
bool createGlWindow(const char* title, int width, int height, int bits, bool fullscreen,
                    const WindowSettings& settings = {});
// Releases everything that exists; reports each failed release.
void killGlWindow();
bool hasGlWindow();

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
// The largest usable window size on the window's (or the first) display;
// false when SDL can't tell.
bool usableDisplaySize(int& width, int& height);

// Windows virtual-key code of an SDL key, 0 when it has none.
int virtualKeyCode(int sdlKeycode);

// One key press as pollOneEvent saw it (virtual-key code, Shift held, a
// repeat of a held key), for the keys that act once per press.
struct KeyPress {
    int key = 0;
    bool shift = false;
    bool repeat = false;
};
// Takes the oldest key press not yet taken; false when there is none. The
// last 64 presses are kept, older ones dropped.
bool takeKeyPress(KeyPress& press);
// Forgets the presses not yet taken.
void clearKeyPresses();

}  // namespace app
