#include "app/GlWindow.h"

#include "platform/Gl.h"
#include "platform/Platform.h"
#include "platform/System.h"
#include "timeline/Demo.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

namespace app {

std::uint8_t keyDown[256] = {};
bool windowActive = true;

namespace {

constexpr const char* kErrorCaption = "ERROR";
// Every context of the program (requestGlAttributes).
constexpr int kChannelBits = 8;
constexpr int kColourBits = 32;
constexpr int kDepthBits = 24;
constexpr int kMinDepthBits = 16;
constexpr const char* kShutdownCaption = "SHUTDOWN ERROR";
constexpr const char* kFallbackCaption = "Kest GL";
constexpr const char* kFallbackQuestion =
    "The Requested Fullscreen Mode Is Not Supported By\nyour Video Card. Use Windowed Mode Instead?";

// Key presses not yet taken, oldest first (a ring; the oldest is dropped
// when it is full).
constexpr int kKeyPressCapacity = 64;
KeyPress gKeyPresses[kKeyPressCapacity];
int gKeyPressFirst = 0;
int gKeyPressCount = 0;

void recordKeyPress(const KeyPress& press) {
    if (gKeyPressCount == kKeyPressCapacity) {
        gKeyPressFirst = (gKeyPressFirst + 1) % kKeyPressCapacity;
        --gKeyPressCount;
    }
    gKeyPresses[(gKeyPressFirst + gKeyPressCount) % kKeyPressCapacity] = press;
    ++gKeyPressCount;
}

SDL_Window* gWindow = nullptr;
SDL_GLContext gContext = nullptr;
bool gVideoStarted = false;
bool gResized = false;
bool gFullscreen = false;  // the window's fullscreen request, cleared on the windowed fallback
// Latched by pollOneEvent until the loop looks: a press and its release
// between two frames leave keyDown as it was, the latch does not.
bool gEscapePressed = false;
bool gCloseRequested = false;
constexpr int kEscapeCode = 27;

void report(const char* text) {
    platform::showMessageBox(kErrorCaption, text, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
}

void closeWindow();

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
        gFullscreen = false;
        return true;
    }
    platform::showMessageBox(kErrorCaption, "Program Will Now Close.", platform::MessageButtons::Ok,
                             platform::MessageIcon::Error);
    return false;
}

bool startVideo() {
    if (!gVideoStarted && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) gVideoStarted = true;
    return gVideoStarted;
}

bool openWindow(int width, int height, const WindowSettings& settings) {
    gFullscreen = settings.fullscreen;
    if (!startVideo()) {
        report("Failed To Register The Window Class.");
        return false;
    }

    const bool modeSwitch = gFullscreen && !settings.desktopFullscreen;
    SDL_DisplayMode mode = {};
    if (modeSwitch && !chooseFullscreenMode(settings.display, width, height, mode)) return false;

    requestGlAttributes();

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | (settings.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (gFullscreen) {
        flags |= settings.desktopFullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_FULLSCREEN;
        SDL_ShowCursor(SDL_DISABLE);
    }
    int x = SDL_WINDOWPOS_CENTERED_DISPLAY(settings.display), y = SDL_WINDOWPOS_CENTERED_DISPLAY(settings.display);
    SDL_Rect desktop;
    if (gFullscreen && settings.desktopFullscreen && SDL_GetDisplayBounds(settings.display, &desktop) == 0) {
        // Made at the desktop's size and place from the start: without a
        // window manager to honour the fullscreen request, it still covers
        // the display.
        x = desktop.x;
        y = desktop.y;
        width = desktop.w;
        height = desktop.h;
    }
    gWindow = SDL_CreateWindow(settings.title, x, y, width, height, flags);
    if (gWindow == nullptr) return failWith("Window Creation Error.");
    if (modeSwitch && gFullscreen && SDL_SetWindowDisplayMode(gWindow, &mode) != 0) {
        return failWith("Can't Set The PixelFormat.");
    }

    gContext = SDL_GL_CreateContext(gWindow);
    if (gContext == nullptr) return failWith("Can't Create A GL Rendering Context.");
    if (SDL_GL_MakeCurrent(gWindow, gContext) != 0) return failWith("Can't Activate The GL Rendering Context.");
    // The drawing needs a depth buffer; without one no frame would look right.
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    if (depthBits < kMinDepthBits) return failWith("Can't Find A Suitable PixelFormat.");

    SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0);  // a driver without vsync control keeps its own
    if (!settings.hidden) SDL_RaiseWindow(gWindow);
    windowActive = true;
    int drawableWidth = 0, drawableHeight = 0;
    glDrawableSize(drawableWidth, drawableHeight);
    theDemo->setDrawableSize(drawableWidth, drawableHeight);
    gResized = false;
    return true;
}

void closeWindow() {
    if (gFullscreen) {
        if (gWindow != nullptr) SDL_SetWindowFullscreen(gWindow, 0);  // back to the desktop mode
        SDL_ShowCursor(SDL_ENABLE);
    }
    if (gContext != nullptr) {
        if (SDL_GL_MakeCurrent(gWindow, nullptr) != 0) reportShutdown("Release Of DC And RC Failed.");
        SDL_GL_DeleteContext(gContext);
        gContext = nullptr;
    }
    if (gWindow != nullptr) {
        SDL_DestroyWindow(gWindow);
        gWindow = nullptr;
    }
}

}  // namespace

void setGlWindowTitle(const char* title) {
    if (gWindow != nullptr && title != nullptr) SDL_SetWindowTitle(gWindow, title);
}

void resizeGlWindow(int width, int height) {
    if (gWindow != nullptr && width > 0 && height > 0) SDL_SetWindowSize(gWindow, width, height);
}

void glDrawableSize(int& width, int& height) {
    width = 0;
    height = 0;
    if (gWindow != nullptr) SDL_GL_GetDrawableSize(gWindow, &width, &height);
}

bool takeWindowResized() {
    const bool resized = gResized;
    gResized = false;
    return resized;
}

bool usableDisplaySize(int& width, int& height, int display) {
    if (!startVideo()) return false;
    if (gWindow != nullptr) display = SDL_GetWindowDisplayIndex(gWindow);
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
    const int display = gWindow != nullptr ? SDL_GetWindowDisplayIndex(gWindow) : 0;
    SDL_DisplayMode mode;
    return SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 ? mode.refresh_rate : 0.0;
}

bool hasGlWindow() { return gWindow != nullptr; }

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

GlWindow::GlWindow(int width, int height, const WindowSettings& settings) : settings_(settings) {
    open_ = openWindow(width, height, settings_);
}

GlWindow::~GlWindow() { close(); }

bool GlWindow::reopen(int width, int height) {
    close();
    open_ = openWindow(width, height, settings_);
    return open_;
}

void GlWindow::close() {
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

bool takeKeyPress(KeyPress& press) {
    if (gKeyPressCount == 0) return false;
    press = gKeyPresses[gKeyPressFirst];
    gKeyPressFirst = (gKeyPressFirst + 1) % kKeyPressCapacity;
    --gKeyPressCount;
    return true;
}

void clearKeyPresses() {
    gKeyPressFirst = 0;
    gKeyPressCount = 0;
}

EventResult pollOneEvent() {
    SDL_Event event;
    if (SDL_PollEvent(&event) == 0) return EventResult::None;
    switch (event.type) {
        case SDL_QUIT: gCloseRequested = true; return EventResult::Quit;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE: gCloseRequested = true; return EventResult::Quit;
                case SDL_WINDOWEVENT_SIZE_CHANGED: gResized = true; break;
                case SDL_WINDOWEVENT_MINIMIZED: windowActive = false; break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_MAXIMIZED: windowActive = true; break;
                default: break;  // losing the focus changes nothing
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Alt combinations are system keys and do not reach the table.
            if ((event.key.keysym.mod & KMOD_ALT) != 0) break;
            const int code = virtualKeyCode(event.key.keysym.sym);
            if (code > 0 && code < 256) keyDown[code] = event.type == SDL_KEYDOWN ? 1 : 0;
            if (code == kEscapeCode && event.type == SDL_KEYDOWN) gEscapePressed = true;
            if (code > 0 && event.type == SDL_KEYDOWN) {
                recordKeyPress({code, (event.key.keysym.mod & KMOD_SHIFT) != 0, event.key.repeat != 0});
            }
            break;
        }
        default: break;
    }
    return EventResult::Handled;
}

void pumpEvents() {
    while (pollOneEvent() != EventResult::None) {
    }
}

bool endRequested() { return gEscapePressed || gCloseRequested || platform::interruptSignal() != 0; }

void clearEndRequests() {
    gEscapePressed = false;
    gCloseRequested = false;
}

void swapGlBuffers() {
    if (gWindow != nullptr) SDL_GL_SwapWindow(gWindow);
}

}  // namespace app
