// Test support: a real, hidden 640 x 480 OpenGL context (SDL's offscreen
// video driver on Mesa llvmpipe, RGBA 8-8-8-8, depth 24, double buffer),
// pixel and state read-back, and recording sinks for message boxes and
// debug output. GL is never mocked.
#pragma once

#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
void PrintTo(const Rgba& c, std::ostream* os);

// Opens the shared hidden window and context once per process; later calls
// make it current again. Fails the test (returns false) when no context can
// be made.
bool ensureGlContext();
// Makes the shared context current on a hidden window of width x height
// (made once per size and kept), for drawing at another picture size; the
// next ensureGlContext() returns to the 640 x 480 window. False (and a test
// failure) when no such window can be made.
bool useGlWindowOfSize(int width, int height);
// Swaps the shared window's buffers.
void swapGlBuffers();

// Reads pixels of the back buffer (origin at the lower left, as GL has it).
Rgba readPixel(int x, int y);
std::vector<std::uint8_t> readPixels(int x, int y, int w, int h);  // RGBA rows, bottom first
// A picture's checksum (FNV-1a over its bytes), to compare with one recorded.
std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes);
int getInteger(unsigned int pname);
bool isEnabled(unsigned int cap);
std::array<float, 16> getMatrix(unsigned int pname);  // GL_PROJECTION_MATRIX, ...
int stackDepth(unsigned int pname);                    // GL_PROJECTION_STACK_DEPTH, ...
// Drains and returns every pending GL error (0 when none).
unsigned int drainGlErrors();

// Puts the context into the state the program starts frames with: viewport
// 640 x 480, the loading bar's frustum at the base of the projection stack,
// identity modelview, cleared colour and depth, default enables.
void resetGlState();

// A message box answered by the test: records each call.
struct MessageRecord {
    std::string caption, text;
    platform::MessageButtons buttons;
    platform::MessageIcon icon;
};

// The shared reference material (samples/, ...): MORUN_SHARED_DIR from the
// environment at test time, else the folder the build was configured with.
std::string sharedDir();
// Path of a file in the shared reference material.
std::string sharedPath(const std::string& relative);
// Empty when the reference samples are present; otherwise the one line that
// says where they were looked for and which variable points there.
std::string missingSamplesMessage();
// MORUN_REQUIRE_SAMPLES=1 (as in CI): missing samples fail instead of skip.
bool samplesRequired();
// Path of a fixture file under tests/fixtures.
std::string fixturePath(const std::string& relative);
// Base fixture of every test that draws: a current context in the program's
// start-of-frame state, and sinks that record debug output and message boxes
// (answered with `answer`).
class GlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string debugText;                 // everything sent to debug output
    std::vector<MessageRecord> boxes;      // every message box asked for
    platform::MessageAnswer answer = platform::MessageAnswer::Ok;
};

// Like GlTest without a GL context: only the recording sinks.
class SinkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string debugText;
    std::vector<MessageRecord> boxes;
    platform::MessageAnswer answer = platform::MessageAnswer::Ok;
};

}  // namespace testsupport

// First statement of a test (or SetUp) that reads the reference samples: a
// fresh clone without them skips the test with one line, CI fails it.
#define MORUN_NEEDS_SAMPLES()                                                       \
    do {                                                                            \
        const std::string morunMissingSamples = ::testsupport::missingSamplesMessage(); \
        if (!morunMissingSamples.empty()) {                                         \
            if (::testsupport::samplesRequired()) FAIL() << morunMissingSamples;    \
            GTEST_SKIP() << morunMissingSamples;                                    \
        }                                                                           \
    } while (false)
