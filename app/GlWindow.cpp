#include "app/GlWindow.h"

#include "platform/Gl.h"
#include "platform/PixelDensity.h"
#include "platform/Platform.h"
#include "platform/System.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

namespace app {
namespace {

constexpr const char* kErrorCaption = "ERROR";
// Every context of the program (requestGlAttributes).
constexpr int kChannelBits = 8;
constexpr int kColourBits = 32;
constexpr int kDepthBits = 24;
// Lower than the depth asked for: a context that comes back with 16 bits instead of 24 is still
// accepted.
constexpr int kMinDepthBits = 16;
constexpr const char* kShutdownCaption = "SHUTDOWN ERROR";
constexpr const char* kFallbackCaption = "Kest GL";
constexpr const char* kFallbackQuestion =
    "The Requested Fullscreen Mode Is Not Supported By\nyour Video Card. Use Windowed Mode Instead?";

constexpr int kEscapeCode = 27;

// Inputs not yet taken, oldest first (a ring; the oldest is dropped when
// it is full): the keys' presses and releases, the mouse.
template <typename Input>
class InputRing {
public:
    void push(const Input& input) {
        if (count_ == kCapacity) {
            first_ = (first_ + 1) % kCapacity;
            --count_;
        }
        items_[(first_ + count_) % kCapacity] = input;
        ++count_;
    }
    Input* last() { return count_ > 0 ? &items_[(first_ + count_ - 1) % kCapacity] : nullptr; }
    bool take(Input& input) {
        if (count_ == 0) return false;
        input = items_[first_];
        first_ = (first_ + 1) % kCapacity;
        --count_;
        return true;
    }
    void clear() { first_ = count_ = 0; }

private:
    static constexpr int kCapacity = 128;
    Input items_[kCapacity];
    int first_ = 0;
    int count_ = 0;
};

// Everything the one window keeps between calls, in one record: the window
// and its context, what the event handler saw (input and activity), and
// the requests latched for the loop. Only the functions of this file read
// or write it; the rest of the program asks them.
struct WindowState {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool videoStarted = false;
    bool fullscreen = false;  // the window's fullscreen request, cleared on the windowed fallback
    bool active = true;       // false only while the window is minimised
    bool resized = false;     // a size change not yet taken
    // Inputs not yet taken: the keys' presses and releases, the mouse.
    InputRing<KeyPress> keyPresses;
    InputRing<MouseInput> mouseInputs;
    // Latched by pollOneEvent until the loop looks: a press and its release
    // between two frames are not lost.
    bool escapePressed = false;
    bool closeRequested = false;
};
WindowState gWin;

void recordMouseInput(const MouseInput& input) {
    // Consecutive moves: only the last one counts.
    MouseInput* last = gWin.mouseInputs.last();
    if (input.kind == MouseKind::Move && last != nullptr && last->kind == MouseKind::Move) {
        *last = input;
        return;
    }
    gWin.mouseInputs.push(input);
}

// A window coordinate as drawable pixels (they differ on a high-DPI display).
int toDrawable(int value, bool vertical) {
    int windowW = 0, windowH = 0, drawableW = 0, drawableH = 0;
    if (gWin.window == nullptr) return value;
    SDL_GetWindowSize(gWin.window, &windowW, &windowH);
    SDL_GL_GetDrawableSize(gWin.window, &drawableW, &drawableH);
    const int from = vertical ? windowH : windowW;
    const int to = vertical ? drawableH : drawableW;
    return from > 0 && to != from ? static_cast<int>(static_cast<long long>(value) * to / from) : value;
}
int drawableX(int x) { return toDrawable(x, false); }
int drawableY(int y) { return toDrawable(y, true); }

void report(const char* text) {
    platform::showMessageBox(kErrorCaption, text, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
}

void closeWindow();

// Closes before reporting, so a fullscreen display is given back before the message box appears.
// The result is false in every case, which lets openWindow return the call directly.
bool failWith(const char* text) {
    closeWindow();
    report(text);
    return false;
}

void reportShutdown(const char* text) {
    platform::showMessageBox(kShutdownCaption, text, platform::MessageButtons::Ok,
                             platform::MessageIcon::Information);
}

// The display's exact mode of width x height at 4 bytes per pixel, if listed.
bool findFullscreenMode(int display, int width, int height, SDL_DisplayMode& found) {
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) != 0) continue;
        if (mode.w == width && mode.h == height && SDL_BYTESPERPIXEL(mode.format) == 4) {
            found = mode;
            return true;
        }
    }
    return false;
}

// A mode switch's display mode of width x height; where the display has
// none, the question whether to open a window instead (the fullscreen
// request dropped). False when the answer ends the program.
bool chooseFullscreenMode(int display, int width, int height, SDL_DisplayMode& mode) {
    if (findFullscreenMode(display, width, height, mode)) return true;
    const platform::MessageAnswer answer = platform::showMessageBox(
        kFallbackCaption, kFallbackQuestion, platform::MessageButtons::YesNo, platform::MessageIcon::Warning);
    if (answer == platform::MessageAnswer::Yes) {
        gWin.fullscreen = false;
        return true;
    }
    platform::showMessageBox(kErrorCaption, "Program Will Now Close.", platform::MessageButtons::Ok,
                             platform::MessageIcon::Error);
    return false;
}

bool startVideo() {
    if (!gWin.videoStarted && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) gWin.videoStarted = true;
    return gWin.videoStarted;
}

// SDL's video drivers that show nothing. SDL falls back to them by itself
// when no display answers (no X server there, or one that refused the
// connection): a shown window on one would play the track to a picture no
// one sees, and say nothing. Only a run that names the driver
// (SDL_VIDEODRIVER) gets a shown window there.
constexpr const char* kUnseenVideoDrivers[] = {"offscreen", "dummy"};

bool shownWithoutScreen() {
    const char* current = SDL_GetCurrentVideoDriver();
    if (current == nullptr) return false;
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    for (const char* unseen : kUnseenVideoDrivers) {
        if (SDL_strcasecmp(current, unseen) != 0) continue;
        if (asked != nullptr && SDL_strcasecmp(asked, unseen) == 0) return false;
        std::fprintf(stderr, "morun: no display answered, and SDL's %s driver shows nothing (SDL_VIDEODRIVER=%s asks for it)\n",
                     unseen, unseen);
        return true;
    }
    return false;
}

bool openWindow(int width, int height, const WindowSettings& settings) {
    gWin.fullscreen = settings.fullscreen;
    if (!startVideo() || (!settings.hidden && shownWithoutScreen())) {
        report("Failed To Register The Window Class.");
        return false;
    }

    const bool modeSwitch = gWin.fullscreen && !settings.desktopFullscreen;
    SDL_DisplayMode mode = {};
    if (modeSwitch && !chooseFullscreenMode(settings.display, width, height, mode)) return false;

    requestGlAttributes();

    Uint32 flags = SDL_WINDOW_OPENGL | (settings.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    if (platform::windowAsksHighDpi()) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (gWin.fullscreen) {
        flags |= settings.desktopFullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_FULLSCREEN;
        SDL_ShowCursor(SDL_DISABLE);
    }
    int x = SDL_WINDOWPOS_CENTERED_DISPLAY(settings.display), y = SDL_WINDOWPOS_CENTERED_DISPLAY(settings.display);
    SDL_Rect desktop;
    if (gWin.fullscreen && settings.desktopFullscreen && SDL_GetDisplayBounds(settings.display, &desktop) == 0) {
        // Made at the desktop's size and place from the start: without a
        // window manager to honour the fullscreen request, it still covers
        // the display.
        x = desktop.x;
        y = desktop.y;
        width = desktop.w;
        height = desktop.h;
    }
    gWin.window = SDL_CreateWindow(settings.title, x, y, width, height, flags);
    if (gWin.window == nullptr) return failWith("Window Creation Error.");
    if (modeSwitch && gWin.fullscreen && SDL_SetWindowDisplayMode(gWin.window, &mode) != 0) {
        return failWith("Can't Set The PixelFormat.");
    }

    gWin.context = SDL_GL_CreateContext(gWin.window);
    if (gWin.context == nullptr) return failWith("Can't Create A GL Rendering Context.");
    if (SDL_GL_MakeCurrent(gWin.window, gWin.context) != 0) {
        return failWith("Can't Activate The GL Rendering Context.");
    }
    // The drawing needs a depth buffer; without one no frame would look right.
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    if (depthBits < kMinDepthBits) return failWith("Can't Find A Suitable PixelFormat.");

    SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0);  // a driver without vsync control keeps its own
    if (!settings.hidden) SDL_RaiseWindow(gWin.window);
    gWin.active = true;
    gWin.resized = false;
    return true;
}

void closeWindow() {
    if (gWin.fullscreen) {
        if (gWin.window != nullptr) SDL_SetWindowFullscreen(gWin.window, 0);  // back to the desktop mode
        SDL_ShowCursor(SDL_ENABLE);
    }
    if (gWin.context != nullptr) {
        if (SDL_GL_MakeCurrent(gWin.window, nullptr) != 0) reportShutdown("Release Of DC And RC Failed.");
        SDL_GL_DeleteContext(gWin.context);
        gWin.context = nullptr;
    }
    if (gWin.window != nullptr) {
        SDL_DestroyWindow(gWin.window);
        gWin.window = nullptr;
    }
}

}  // namespace

void setGlWindowTitle(const char* title) {
    if (gWin.window != nullptr && title != nullptr) SDL_SetWindowTitle(gWin.window, title);
}

void resizeGlWindow(int width, int height) {
    if (gWin.window != nullptr && width > 0 && height > 0) SDL_SetWindowSize(gWin.window, width, height);
}

void glDrawableSize(int& width, int& height) {
    width = 0;
    height = 0;
    if (gWin.window != nullptr) SDL_GL_GetDrawableSize(gWin.window, &width, &height);
}

bool takeWindowResized() {
    const bool resized = gWin.resized;
    gWin.resized = false;
    return resized;
}

bool usableDisplaySize(int& width, int& height, int display) {
    if (!startVideo()) return false;
    if (gWin.window != nullptr) display = SDL_GetWindowDisplayIndex(gWin.window);
    SDL_Rect bounds;
    if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &bounds) != 0) return false;
    width = bounds.w;
    height = bounds.h;
    return true;
}

int displayCount() { return startVideo() ? std::max(SDL_GetNumVideoDisplays(), 0) : 0; }

std::vector<std::string> displayDescriptions() {
    std::vector<std::string> lines;
    for (int i = 0, count = displayCount(); i < count; ++i) {
        const char* name = SDL_GetDisplayName(i);
        SDL_Rect bounds{};
        SDL_GetDisplayBounds(i, &bounds);
        char line[256];
        std::snprintf(line, sizeof line, "%d: %s, %dx%d at (%d, %d)", i, name != nullptr ? name : "?", bounds.w,
                      bounds.h, bounds.x, bounds.y);
        lines.emplace_back(line);
    }
    return lines;
}

double displayRefreshRate() {
    const int display = gWin.window != nullptr ? SDL_GetWindowDisplayIndex(gWin.window) : 0;
    SDL_DisplayMode mode;
    return SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 ? mode.refresh_rate : 0.0;
}

bool hasGlWindow() { return gWin.window != nullptr; }

bool glWindowActive() { return gWin.active; }

void requestGlAttributes() {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, kChannelBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, kChannelBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, kChannelBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, kChannelBits);
    SDL_GL_SetAttribute(SDL_GL_BUFFER_SIZE, kColourBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, kDepthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, 0);
}

// A failed opening throws nothing; callers find out through isOpen().
GlWindow::GlWindow(int width, int height, const WindowSettings& settings) : settings_(settings) {
    open_ = openWindow(width, height, settings_);
}

GlWindow::~GlWindow() { close(); }

// Closes first because the file-level handles have room for one window. settings_ still holds the
// original request, so fullscreen is tried again even after a windowed fallback.
bool GlWindow::reopen(int width, int height) {
    close();
    open_ = openWindow(width, height, settings_);
    return open_;
}

void GlWindow::close() {
    // Makes a second call harmless, as when the destructor follows an explicit close, and keeps a
    // failed object from closing another's window.
    if (!open_) return;
    closeWindow();
    open_ = false;
}

int virtualKeyCode(int key) {
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    switch (key) {
        case SDLK_ESCAPE: return 27;
        case SDLK_SPACE: return 32;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return 13;
        case SDLK_BACKSPACE: return 8;
        case SDLK_TAB: return 9;
        case SDLK_PAGEUP: return 33;
        case SDLK_PAGEDOWN: return 34;
        case SDLK_END: return 35;
        case SDLK_HOME: return 36;
        case SDLK_LEFT: return 37;
        case SDLK_UP: return 38;
        case SDLK_RIGHT: return 39;
        case SDLK_DOWN: return 40;
        default: break;
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) return 112 + (key - SDLK_F1);
    // + is = shifted on some layouts, a key of its own on others.
    if (key == SDLK_EQUALS || key == SDLK_PLUS) return kKeyPlus;
    if (key == SDLK_MINUS) return kKeyMinus;
    if (key == SDLK_KP_PLUS) return kKeyPadPlus;
    if (key == SDLK_KP_MINUS) return kKeyPadMinus;
    if (key == SDLK_LEFTBRACKET) return 0xDB;   // VK_OEM_4
    if (key == SDLK_RIGHTBRACKET) return 0xDD;  // VK_OEM_6
    return 0;
}

bool takeKeyPress(KeyPress& press) { return gWin.keyPresses.take(press); }

void clearKeyPresses() { gWin.keyPresses.clear(); }

bool takeMouseInput(MouseInput& input) { return gWin.mouseInputs.take(input); }

void clearMouseInputs() { gWin.mouseInputs.clear(); }

void showMouseCursor(bool show) { SDL_ShowCursor(show || !gWin.fullscreen ? SDL_ENABLE : SDL_DISABLE); }

EventResult pollOneEvent() {
    SDL_Event event;
    if (SDL_PollEvent(&event) == 0) return EventResult::None;
    switch (event.type) {
        case SDL_QUIT: gWin.closeRequested = true; return EventResult::Quit;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE: gWin.closeRequested = true; return EventResult::Quit;
                case SDL_WINDOWEVENT_SIZE_CHANGED: gWin.resized = true; break;
                case SDL_WINDOWEVENT_MINIMIZED: gWin.active = false; break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_MAXIMIZED: gWin.active = true; break;
                default: break;  // losing the focus changes nothing
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const int code = virtualKeyCode(event.key.keysym.sym);
            const SDL_Keymod mod = static_cast<SDL_Keymod>(event.key.keysym.mod);
            KeyPress press{code, (mod & KMOD_SHIFT) != 0, event.key.repeat != 0};
            press.control = (mod & KMOD_CTRL) != 0;
            press.alt = (mod & KMOD_ALT) != 0;
            press.released = event.type == SDL_KEYUP;
            if (code > 0) gWin.keyPresses.push(press);
            // Alt combinations are system keys and end nothing.
            if (press.alt) break;
            if (code == kEscapeCode && event.type == SDL_KEYDOWN) gWin.escapePressed = true;
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.button != SDL_BUTTON_LEFT) break;
            recordMouseInput({event.type == SDL_MOUSEBUTTONDOWN ? MouseKind::Down : MouseKind::Up,
                              drawableX(event.button.x), drawableY(event.button.y), 0});
            break;
        case SDL_MOUSEMOTION:
            recordMouseInput({MouseKind::Move, drawableX(event.motion.x), drawableY(event.motion.y), 0});
            break;
        case SDL_MOUSEWHEEL: {
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            const int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            if (notches != 0) recordMouseInput({MouseKind::Wheel, drawableX(x), drawableY(y), notches});
            break;
        }
        default: break;
    }
    return EventResult::Handled;
}

// Goes on past a Quit until nothing is pending.
void pumpEvents() {
    while (pollOneEvent() != EventResult::None) {
    }
}

bool endRequested() { return gWin.escapePressed || gWin.closeRequested || platform::interruptSignal() != 0; }

void clearEndRequests() {
    gWin.escapePressed = false;
    gWin.closeRequested = false;
}

void swapGlBuffers() {
    if (gWin.window != nullptr) SDL_GL_SwapWindow(gWin.window);
}

}  // namespace app
