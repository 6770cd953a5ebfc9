/*
 * Shares one GL context between the tests of a process, held in file-level variables that the
 * first successful ensureGlContext() fills. A GlTest routes debug text and message boxes into its
 * own members, makes the context current and resets its state; the test then draws and reads
 * pixels or state back, and TearDown resets again and detaches the sinks. Windows of other sizes
 * borrow the same context, so GL state carries over from one window to another until a reset.
 */
#include "support/GlTest.h"

#include "app/GlWindow.h"
#include "platform/Gl.h"
#include "platform/Platform.h"
#include "platform/System.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>

namespace testsupport {
namespace {

constexpr const char* kSharedDirVariable = "MORUN_SHARED_DIR";
constexpr const char* kRequireSamplesVariable = "MORUN_REQUIRE_SAMPLES";
constexpr const char* kSamplesFolder = "samples";

SDL_Window* gWindow = nullptr;
// Non-null once set-up has succeeded; after a failed attempt it is still null, so the next call
// tries again.
SDL_GLContext gContext = nullptr;
SDL_Window* gCurrent = nullptr;  // the window the context draws into
struct SizedWindow {
    int width, height;
    SDL_Window* window;
};
std::vector<SizedWindow> gSizedWindows;

// The sinks keep references to the caller's members, so removeSinks() has to run before the
// fixture is destroyed. The answer is read at each box, so a test may change it between two boxes.
void installSinks(std::string& debugText, std::vector<MessageRecord>& boxes,
                  platform::MessageAnswer& answer) {
    debugText.clear();
    boxes.clear();
    platform::setDebugSink([&debugText](const char* text) { debugText += text; });
    platform::setMessageBoxHandler([&boxes, &answer](const char* caption, const char* text,
                                                     platform::MessageButtons buttons,
                                                     platform::MessageIcon icon) {
        boxes.push_back({caption, text, buttons, icon});
        return answer;
    });
}

// The replacement handler captures nothing, so a box asked for after the test cannot reach the
// finished fixture.
void removeSinks() {
    platform::setDebugSink(nullptr);
    platform::setMessageBoxHandler([](const char*, const char*, platform::MessageButtons buttons,
                                      platform::MessageIcon) { return platform::defaultAnswer(buttons); });
}

}  // namespace

void PrintTo(const Rgba& c, std::ostream* os) {
    *os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

bool ensureGlContext() {
    if (gContext != nullptr) {
        // An earlier test may have left the context on a window of another size.
        SDL_GL_MakeCurrent(gWindow, gContext);
        gCurrent = gWindow;
        return true;
    }
    // Hidden windows of the system's own driver where there is no offscreen one.
    platform::setEnv("SDL_VIDEODRIVER", platform::hiddenGlVideoDriver(), false);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        ADD_FAILURE() << "SDL video: " << SDL_GetError();
        return false;
    }
    // SDL applies GL attributes when it creates a window, so they must be requested before that.
    app::requestGlAttributes();  // the program's own context
    gWindow = SDL_CreateWindow("morun tests", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (gWindow == nullptr) {
        ADD_FAILURE() << "SDL window: " << SDL_GetError();
        return false;
    }
    gContext = SDL_GL_CreateContext(gWindow);
    if (gContext == nullptr) {
        ADD_FAILURE() << "GL context: " << SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(gWindow, gContext);
    gCurrent = gWindow;
    return true;
}

bool useGlWindowOfSize(int width, int height) {
    if (!ensureGlContext()) return false;
    SDL_Window* window = nullptr;
    for (const SizedWindow& w : gSizedWindows) {
        if (w.width == width && w.height == height) window = w.window;
    }
    if (window == nullptr) {
        window = SDL_CreateWindow("morun tests", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window == nullptr) {
            ADD_FAILURE() << "SDL window " << width << "x" << height << ": " << SDL_GetError();
            return false;
        }
        gSizedWindows.push_back({width, height, window});
    }
    // The viewport belongs to the context, not the window, and stays as it was: a caller drawing
    // at 320 x 240 has to set that viewport itself.
    if (SDL_GL_MakeCurrent(window, gContext) != 0) {
        ADD_FAILURE() << "GL context on a " << width << "x" << height << " window: " << SDL_GetError();
        return false;
    }
    // Changed only after the switch succeeded, so swapGlBuffers() swaps the window that is really
    // drawn into.
    gCurrent = window;
    return true;
}

void swapGlBuffers() {
    if (gCurrent != nullptr) SDL_GL_SwapWindow(gCurrent);
}

Rgba readPixel(int x, int y) {
    unsigned char p[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

// The pixel at column cx and row cy of the block starts at byte (cy * w + cx) * 4. Read before
// swapping: the back buffer's contents are undefined after a swap.
std::vector<std::uint8_t> readPixels(int x, int y, int w, int h) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

// For names with a single value only: GL_VIEWPORT, for one, writes four integers. A name GL
// rejects leaves the 0.
int getInteger(unsigned int pname) {
    GLint v = 0;
    glGetIntegerv(pname, &v);
    return v;
}

bool isEnabled(unsigned int cap) { return glIsEnabled(cap) == GL_TRUE; }

// Column by column, as GL stores matrices: a translation stands in elements 12 to 14.
std::array<float, 16> getMatrix(unsigned int pname) {
    std::array<float, 16> m{};
    glGetFloatv(pname, m.data());
    return m;
}

int stackDepth(unsigned int pname) { return getInteger(pname); }

unsigned int drainGlErrors() {
    unsigned int first = 0;
    // The bound keeps a context that reports errors without end from hanging the test.
    for (int i = 0; i < 64; ++i) {
        const GLenum e = glGetError();
        if (e == GL_NO_ERROR) break;
        if (first == 0) first = e;
    }
    return first;
}

void resetGlState() {
    drainGlErrors();
    // A test that stopped between push and pop leaves matrices behind. glPopMatrix acts on the
    // stack of the current mode, hence the mode is set first; the last matrix cannot be popped, so
    // the loop ends at depth 1.
    while (getInteger(GL_PROJECTION_STACK_DEPTH) > 1) {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
    }
    while (getInteger(GL_MODELVIEW_STACK_DEPTH) > 1) {
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    glViewport(0, 0, 640, 480);
    // Has to precede the clear below, which a scissor box would confine to its rectangle.
    glDisable(GL_SCISSOR_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Multiplies the current matrix, so the identity must be loaded first.
    glFrustum(-1, 1, -1, 1, 1, 20);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_LINE_STIPPLE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glShadeModel(GL_SMOOTH);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDepthFunc(GL_LESS);
    glColor4f(1, 1, 1, 1);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drainGlErrors();
}

// A variable that is set but empty counts as unset.
std::string sharedDir() {
    const char* fromEnv = std::getenv(kSharedDirVariable);
    return fromEnv != nullptr && *fromEnv != '\0' ? fromEnv : MORUN_SHARED_DIR;
}

std::string sharedPath(const std::string& relative) { return sharedDir() + "/" + relative; }

std::string missingSamplesMessage() {
    const std::string samples = sharedPath(kSamplesFolder);
    std::error_code ec;
    // With an error code this does not throw; a folder that cannot be examined counts as missing.
    if (std::filesystem::is_directory(samples, ec)) return {};
    return "reference samples not found in " + samples + " (set " + kSharedDirVariable +
           " to the folder that holds samples/)";
}

bool samplesRequired() {
    const char* required = std::getenv(kRequireSamplesVariable);
    // Exactly "1" counts; "true" or "01" does not.
    return required != nullptr && std::string(required) == "1";
}
std::string fixturePath(const std::string& relative) { return std::string(MORUN_FIXTURE_DIR) + "/" + relative; }

void GlTest::SetUp() {
    // Installed first, so that messages sent while the context is made are recorded too.
    installSinks(debugText, boxes, answer);
    ASSERT_TRUE(ensureGlContext());
    resetGlState();
}

void GlTest::TearDown() {
    // Also discards pending GL errors, so a test that cares about them must call drainGlErrors()
    // itself before it ends.
    resetGlState();
    removeSinks();
}

void SinkTest::SetUp() { installSinks(debugText, boxes, answer); }
void SinkTest::TearDown() { removeSinks(); }

}  // namespace testsupport
