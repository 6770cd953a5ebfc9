/*
 * Helps the user find the offset between sound and picture by ear and eye. It plays a click track
 * and flashes the picture white on the same beats, both timed by the music clock, while the plus
 * and minus keys shift the flash. The current offset stands on the picture as seven-segment digits
 * drawn from plain quads, so no font is needed. runCalibration owns the window and the loop; the
 * helpers above it only compute or draw from what they are given. The result is printed as the
 * option to start the program with.
 */
#include "app/Calibration.h"

#include "app/FrameStats.h"
#include "app/GlWindow.h"
#include "app/Options.h"
#include "app/OverlayState.h"
#include "app/PlaybackClock.h"
#include "audio/ClickTrack.h"
#include "audio/MusicPlayer.h"
#include "platform/Gl.h"
#include "platform/Platform.h"
#include "platform/System.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace app {
namespace {

// The digits' seven segments (bit 0: top, then clockwise: upper right,
// lower right, bottom, lower left, upper left; bit 6: the middle).
constexpr unsigned char kDigitSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
// Bit 6 alone, which serves as the minus sign; drawSegments adds an upright bar to make it a plus.
constexpr unsigned char kMiddleSegment = 0x40;
// The digits' cell, in picture pixels: from the upper left corner.
constexpr float kDigitLeft = 24.0f;
constexpr float kDigitTop = 456.0f;
constexpr float kDigitWidth = 24.0f;
constexpr float kDigitHeight = 44.0f;
// Leaves a gap of 12 between cells 24 wide.
constexpr float kDigitAdvance = 36.0f;
constexpr float kSegmentThickness = 6.0f;
// Half grey stands out against both the white flash and the black between flashes.
constexpr float kDigitGrey = 0.5f;

// Only emits four corners; the caller must be between glBegin(GL_QUADS) and glEnd.
void quad(float x0, float y0, float x1, float y1) {
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
}

// One cell's segments; (x, top) its upper left corner, y growing upwards.
void drawSegments(unsigned char segments, float x, float top, bool plusBar) {
    const float w = kDigitWidth, h = kDigitHeight, s = kSegmentThickness;
    // With top at 456 the middle lies at 434 and the bottom at 412; the upright segments meet at
    // the middle.
    const float mid = top - h / 2;
    const float bottom = top - h;
    if (segments & 0x01) quad(x, top - s, x + w, top);
    if (segments & 0x02) quad(x + w - s, mid, x + w, top);
    if (segments & 0x04) quad(x + w - s, bottom, x + w, mid);
    if (segments & 0x08) quad(x, bottom, x + w, bottom + s);
    if (segments & 0x10) quad(x, bottom, x + s, mid);
    if (segments & 0x20) quad(x, mid, x + s, top);
    if (segments & 0x40) quad(x, mid - s / 2, x + w, mid + s / 2);
    // The plus sign's upright is as long as the cell is wide, 24, so both strokes match. For x =
    // 24 it covers 33 to 39 across.
    if (plusBar) quad(x + (w - s) / 2, mid - w / 2, x + (w + s) / 2, mid + w / 2);
}

// The sign has a cell of its own and zero has none. For -40 the minus stands at x = 24, the 4 at
// 60 and the 0 at 96.
void drawOffset(int offsetMs) {
    const std::string digits = std::to_string(std::abs(offsetMs));
    float x = kDigitLeft;
    if (offsetMs != 0) {
        drawSegments(kMiddleSegment, x, kDigitTop, offsetMs > 0);
        x += kDigitAdvance;
    }
    for (char c : digits) {
        // The text comes from an absolute value, so it holds digits only and the index stays
        // within 0 to 9.
        drawSegments(kDigitSegments[c - '0'], x, kDigitTop, false);
        x += kDigitAdvance;
    }
}

// The offset's line on stderr.
void reportOffset(int offsetMs) { std::fprintf(stderr, "morun: offset %+d ms\n", offsetMs); }

// The window the live run would open: fullscreen at the desktop's size, or
// a window, on the display asked for.
WindowSettings calibrationWindow(const Options& options) {
    WindowSettings settings;
    settings.title = "morun | calibrate";
    settings.vsync = options.vsync;
    settings.fullscreen = !options.windowed;
    // Keeps the desktop's resolution even when --mode-switch is given.
    settings.desktopFullscreen = true;
    settings.resizable = options.windowed;
    settings.display = std::max(options.display, 0);
    return settings;
}

}  // namespace

// A key that is neither plus nor minus leaves the step at 0. At either limit the clamp returns the
// same offset, which the caller takes as no change.
int adjustedOffset(int offsetMs, int key) {
    int step = 0;
    if (key == kKeyPlus || key == kKeyPadPlus) step = kCalibrationStepMs;
    if (key == kKeyMinus || key == kKeyPadMinus) step = -kCalibrationStepMs;
    return std::clamp(offsetMs + step, -kMaxAvOffsetMs, kMaxAvOffsetMs);
}

bool flashLit(double t) {
    // fmod keeps the sign of t, so a negative t would give a value below the flash's length and
    // light the picture. This happens at the start, when a positive offset puts t before the first
    // beat.
    if (t < 0.0) return false;
    return std::fmod(t, kCalibrationBeat) < kCalibrationFlash;
}

void drawCalibrationFrame(const gfx::Picture& picture, double t, int offsetMs) {
    const OverlayState overlay(picture);
    glDisable(GL_BLEND);
    const float lit = flashLit(t) ? 1.0f : 0.0f;
    // The whole drawable, bars too, at memory speed; then the picture.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);  // not cut by the picture's viewport
    glBegin(GL_QUADS);
    glColor3f(lit, lit, lit);
    quad(0.0f, 0.0f, gfx::Picture::kUnitsWide, gfx::Picture::kUnitsHigh);
    glColor3f(kDigitGrey, kDigitGrey, kDigitGrey);
    drawOffset(offsetMs);
    glEnd();
}

int runCalibration(const Options& options) {
    const GlWindow window(gfx::Picture::kUnitsWide, gfx::Picture::kUnitsHigh, calibrationWindow(options));
    if (!window.isOpen()) return 1;
    audio::MusicPlayer& player = audio::musicPlayer();
    // The stream is made only once the device is open; a failure of either ends here with exit
    // code 1.
    if (player.initDevice() != 0 ||
        player.createStream(audio::makeClickTrack(kCalibrationBpm, kCalibrationBeats,
                                                  audio::MusicPlayer::kDeviceRate)) == 0) {
        // Fetched before freeAudio, so that the clean-up cannot replace the error text first.
        const char* reason = SDL_GetError();
        std::fprintf(stderr, "morun: --calibrate needs a sound device (%s)\n", reason != nullptr ? reason : "?");
        player.freeAudio();
        return 1;
    }
    int width = 0, height = 0;
    glDrawableSize(width, height);
    gfx::Picture picture = gfx::Picture::fit(width, height);
    DisplayForecast forecast;
    std::unique_ptr<PlaybackClock> clock = makeMusicClock();
    clock->start();
    int offsetMs = options.avOffsetMs;
    std::fprintf(stderr, "morun: calibrating: a flash and a click each beat; + / - move the pictures %d ms later / "
                         "earlier, Escape ends\n", kCalibrationStepMs);
    reportOffset(offsetMs);
    // Drops what was requested or typed before the loop, so an old key does not end the
    // calibration or shift the offset.
    clearEndRequests();
    clearKeyPresses();
    while (!endRequested()) {
        pumpEvents();
        if (takeWindowResized()) {
            glDrawableSize(width, height);
            picture = gfx::Picture::fit(width, height);
        }
        for (KeyPress press; takeKeyPress(press);) {
            if (press.released) continue;  // a key acts when it goes down
            const int next = adjustedOffset(offsetMs, press.key);
            if (next == offsetMs) continue;
            offsetMs = next;
            reportOffset(offsetMs);
        }
        // The click track has a fixed number of beats and is started over when it runs out, so
        // calibrating can take as long as needed.
        if (clock->ended()) clock->restart();
        const double frameStart = platform::monotonicSeconds();
        // Drawn for the moment it is shown, as the live run's frames are.
        drawCalibrationFrame(picture, clock->seconds() + forecast.lead() - offsetMs / 1000.0, offsetMs);
        swapGlBuffers();
        // Measured from before the drawing to after the swap; the next frame's lead comes from
        // these times.
        forecast.add(frameStart, platform::monotonicSeconds());
    }
    player.freeAudio();
    // The result goes to stdout and the progress lines to stderr, so a script can pick it up
    // alone.
    std::printf("use --av-offset %d\n", offsetMs);
    std::fflush(stdout);
    // An interrupt still prints the offset reached, then shows in the exit code.
    const int interrupt = platform::interruptSignal();
    return interrupt != 0 ? platform::interruptExitCode(interrupt) : 0;
}

}  // namespace app
