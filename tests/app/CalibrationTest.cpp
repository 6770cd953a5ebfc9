// The sync test's pictures and keys: the flash on each beat of the heard
// position less the offset, the offset's digits, the + and - steps.
#include "app/Calibration.h"

#include "app/GlWindow.h"
#include "platform/Gl.h"
#include "support/GlTest.h"

#include <gtest/gtest.h>

using testsupport::GlTest;
using testsupport::readPixel;
using testsupport::Rgba;

namespace {

const Rgba kWhite{255, 255, 255, 255};
const Rgba kBlack{0, 0, 0, 255};
const Rgba kBars{0, 0, 0, 0};

bool isGrey(const Rgba& c) { return c.r > 100 && c.r < 160 && c.g == c.r && c.b == c.r; }

class Calibration : public GlTest {};

}  // namespace

TEST(CalibrationKeys, PlusAndMinusStepByFiveWithinTheOffsetsRange) {
    struct Case {
        int from, key, to;
    };
    const Case cases[] = {
        {0, app::kKeyPlus, 5},       {0, app::kKeyPadPlus, 5},      {0, app::kKeyMinus, -5},
        {0, app::kKeyPadMinus, -5},  {35, 'A', 35},                 {35, 27, 35},
        {500, app::kKeyPlus, 500},   {-500, app::kKeyMinus, -500},  {498, app::kKeyPlus, 500},
    };
    for (const Case& c : cases) EXPECT_EQ(app::adjustedOffset(c.from, c.key), c.to) << c.from << " key " << c.key;
}

TEST(CalibrationKeys, TheFlashLightsTheFirstFiftyMillisecondsOfEachBeat) {
    struct Case {
        double t;
        bool lit;
    };
    for (const Case& c : {Case{0.0, true}, Case{0.049, true}, Case{0.051, false}, Case{0.499, false},
                          Case{0.5, true}, Case{100.02, true}, Case{100.3, false}, Case{-0.01, false},
                          Case{-0.49, false}}) {
        EXPECT_EQ(app::flashLit(c.t), c.lit) << c.t;
    }
}

// Lit on the beat, dark between, the bars black either way; the offset's
// sign and digits in grey in the upper left corner, at the picture's scale.
TEST_F(Calibration, FlashesThePictureAndShowsTheOffset) {
    struct Case {
        double t;
        int offsetMs;
        Rgba picture;
        bool plusBar;  // the sign's upright: + only
    };
    for (const Case& c : {Case{0.01, 35, kWhite, true}, Case{0.3, -35, kBlack, false}}) {
        SCOPED_TRACE(c.offsetMs);
        ASSERT_TRUE(testsupport::useGlWindowOfSize(800, 480));
        const gfx::Picture picture = gfx::Picture::fit(800, 480);  // x 80..720
        glClearColor(0.3f, 0.3f, 0.3f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        const std::array<float, 16> modelview = testsupport::getMatrix(GL_MODELVIEW_MATRIX);
        app::drawCalibrationFrame(picture, c.t, c.offsetMs);
        EXPECT_EQ(readPixel(400, 240), c.picture);
        EXPECT_EQ(readPixel(40, 240), kBars);
        EXPECT_EQ(readPixel(760, 240), kBars);
        // The sign's cell at 24..48 across, 412..456 up; the middle bar at 434.
        EXPECT_TRUE(isGrey(readPixel(80 + 36, 434)));
        EXPECT_EQ(isGrey(readPixel(80 + 36, 444)), c.plusBar);
        // "3" in the next cell: its top and middle, not its upper left.
        EXPECT_TRUE(isGrey(readPixel(80 + 72, 453)));
        EXPECT_TRUE(isGrey(readPixel(80 + 72, 434)));
        EXPECT_EQ(readPixel(80 + 62, 445), c.picture);
        // "5": its upper left, not its upper right.
        EXPECT_TRUE(isGrey(readPixel(80 + 98, 445)));
        EXPECT_EQ(readPixel(80 + 118, 445), c.picture);
        // GL state as it was.
        EXPECT_EQ(testsupport::getInteger(GL_MATRIX_MODE), GL_MODELVIEW);
        EXPECT_EQ(testsupport::getMatrix(GL_MODELVIEW_MATRIX), modelview);
        float clear[4] = {};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        EXPECT_FLOAT_EQ(clear[0], 0.3f);
        EXPECT_EQ(testsupport::drainGlErrors(), 0u);
    }
    ASSERT_TRUE(testsupport::ensureGlContext());
}
