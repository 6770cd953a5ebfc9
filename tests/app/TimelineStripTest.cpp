// The authoring mode's timeline strip: its span under the wheel and its
// mapping between window pixels and t (plain), and the strip drawn into the
// hidden context over a known picture at scale 1 and 2, with the GL state
// read back afterwards.
#include "app/TimelineStrip.h"
#include "gfx/BitmapFont.h"
#include "platform/Gl.h"
#include "support/GlTest.h"
#include "timeline/Script.h"
#include "timeline/Tempo.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

TEST(TimelineStrip, TheWheelZoomsAroundThePointerWithinTheTrack) {
    app::TimelineStrip strip;
    strip.setWhole(200.0);
    // In around t 50: t 50 stays where it was on the strip.
    const double x = strip.xAt(50.0);
    strip.zoom(50.0, 3);
    EXPECT_NEAR(strip.to() - strip.from(), 200.0 * 0.8 * 0.8 * 0.8, 1e-9);
    EXPECT_NEAR(strip.xAt(50.0), x, 1e-9);
    EXPECT_NEAR(strip.timeAt(x), 50.0, 1e-9);
    // Never shorter than 4 s, never beyond the track, never wider than it.
    strip.zoom(50.0, 100);
    EXPECT_NEAR(strip.to() - strip.from(), app::kStripShortestSpan, 1e-9);
    strip.zoom(199.0, 0);
    strip.zoom(199.9, 5);
    EXPECT_LE(strip.to(), 200.0);
    strip.zoom(2.0, -100);
    EXPECT_DOUBLE_EQ(strip.from(), 0.0);
    EXPECT_DOUBLE_EQ(strip.to(), 200.0);
    // A track shorter than the shortest span is shown whole.
    strip.setWhole(1.0);
    strip.zoom(0.5, 10);
    EXPECT_DOUBLE_EQ(strip.to() - strip.from(), app::kStripShortestSpan);
}

TEST(TimelineStrip, WindowPixelsMapToPictureUnitsAtAnyScale) {
    struct Case {
        int drawableWidth, drawableHeight;
        int pixelX, pixelY;
        double x, y;
    };
    const Case cases[] = {
        {640, 480, 0, 479, 0.5, 0.5},
        {640, 480, 361, 470, 361.5, 9.5},
        {1280, 960, 723, 941, 361.75, 9.25},  // scale 2
        {1920, 1080, 240, 1079, 0.0 + 0.5 / 2.25, 0.5 / 2.25},  // 1440 x 1080 between 240-pixel bars
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.drawableWidth << "x" << c.drawableHeight);
        double x = 0.0, y = 0.0;
        app::TimelineStrip::toUnits(gfx::Picture::fit(c.drawableWidth, c.drawableHeight), c.pixelX, c.pixelY, x, y);
        EXPECT_NEAR(x, c.x, 1e-9);
        EXPECT_NEAR(y, c.y, 1e-9);
    }
    // The time area: right of the names, on the strip.
    const std::size_t rows = 3;
    EXPECT_TRUE(app::TimelineStrip::inTimeArea(app::kStripLabelWidth, 0.0, rows));
    EXPECT_FALSE(app::TimelineStrip::inTimeArea(app::kStripLabelWidth - 1.0, 5.0, rows));
    EXPECT_FALSE(app::TimelineStrip::inTimeArea(300.0, app::TimelineStrip::height(rows), rows));
    // Many rows squeeze into half the picture.
    EXPECT_DOUBLE_EQ(app::TimelineStrip::height(3), 2 * 2.0 + 9.0 + 16.0 + 3 * 8.0);
    EXPECT_LE(app::TimelineStrip::height(1000), app::kStripHighest + 1000 * app::kStripThinnestRow);
    EXPECT_DOUBLE_EQ(app::TimelineStrip::height(40), app::kStripHighest);
}

TEST(BitmapFont, EveryPrintableGlyphIsDrawnAndOthersAreAQuestionMark) {
    for (char c = '!'; c <= '~'; ++c) {
        const std::uint8_t* rows = gfx::glyphRows(c);
        int bits = 0;
        for (int row = 0; row < gfx::kGlyphHeight; ++row) {
            EXPECT_EQ(rows[row] >> gfx::kGlyphWidth, 0) << c;
            bits |= rows[row];
        }
        EXPECT_NE(bits, 0) << c;
    }
    EXPECT_EQ(gfx::glyphRows('\n'), gfx::glyphRows('?'));
    EXPECT_EQ(gfx::glyphRows(static_cast<char>(0xE9)), gfx::glyphRows('?'));
    EXPECT_EQ(gfx::textWidth("snares"), 6 * 6 - 1);
}

// One scene and one list of one event, over a green picture.
class StripDrawing : public testsupport::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        const std::string text = "<script bpm=\"120\"><eventlists><l name=\"hits\"><e start=\"50\" length=\"50\" vol=\"1\"/>"
                                 "</l></eventlists><scenes><s name=\"one\" type=\"Scene01\" start=\"0\" length=\"100\"/>"
                                 "</scenes></script>";
        ASSERT_EQ(timeline::readScriptText(text.data(), text.size(), script).status, timeline::ScriptStatus::Ok);
        tempo = timeline::tempoOf(script);
        strip.setWhole(200.0);
        frame.script = &script;
        frame.tempo = &tempo;
        frame.t = 150.0;
    }
    void clearGreen() {
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    timeline::Script script;
    timeline::Tempo tempo;
    app::TimelineStrip strip;
    app::StripFrame frame;
};

TEST_F(StripDrawing, CoversTheLowerPartOnlyAndScalesWithThePicture) {
    const double height = app::TimelineStrip::height(2);  // 45 units
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        const int w = 640 * scale, h = 480 * scale;
        if (scale > 1) {
            ASSERT_TRUE(testsupport::useGlWindowOfSize(w, h));
        }
        const gfx::Picture picture = gfx::Picture::fit(w, h);
        picture.viewportWhole();
        clearGreen();
        app::drawTimelineStrip(strip, frame, picture);
        ASSERT_EQ(testsupport::drainGlErrors(), 0u);
        const int top = static_cast<int>(height) * scale;
        // Above the strip the picture is untouched; on it, darkened.
        EXPECT_EQ(testsupport::readPixel(w / 2, top), (testsupport::Rgba{0, 255, 0, 255}));
        EXPECT_LT(testsupport::readPixel(w / 4, top - 1).g, 100);
        // The playhead at t 150: white, one unit wide.
        const int playhead = static_cast<int>(strip.xAt(150.0) * scale);
        EXPECT_EQ(testsupport::readPixel(playhead, 2 * scale), (testsupport::Rgba{255, 255, 255, 255}));
        // The event's bar [50, 100) on the list's row, the bottom one.
        const int eventX = static_cast<int>(strip.xAt(75.0) * scale);
        const testsupport::Rgba bar = testsupport::readPixel(eventX, static_cast<int>(app::kStripPad + 1) * scale);
        EXPECT_GT(bar.r, 200);
        // The first letter of the scene's name: the 'o' has its left column
        // lit on its middle rows, the gap beside it is not.
        const double rowTop = app::TimelineStrip::rowBottom(2, 0) + app::kStripRowHeight - 1.0;
        const int middle = static_cast<int>((rowTop - 4.5) * scale);
        const int letter = static_cast<int>(app::kStripPad * scale);
        EXPECT_GT(testsupport::readPixel(letter, middle).r, 200);
        EXPECT_LT(testsupport::readPixel(letter + gfx::kGlyphWidth * scale, middle).r, 100);
        testsupport::ensureGlContext();
    }
}

TEST_F(StripDrawing, PutsBackTheStateItSets) {
    const gfx::Picture picture;
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    const std::array<float, 16> projection = testsupport::getMatrix(GL_PROJECTION_MATRIX);
    const int projectionDepth = testsupport::stackDepth(GL_PROJECTION_STACK_DEPTH);
    frame.looping = true;
    frame.loopFrom = 20.0;
    frame.loopTo = 30.0;
    frame.recording = true;
    frame.recordFrom = 140.0;
    strip.zoom(150.0, 10);  // the beat and bar lines show
    app::drawTimelineStrip(strip, frame, picture);
    EXPECT_EQ(testsupport::drainGlErrors(), 0u);
    EXPECT_EQ(testsupport::getInteger(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_TRUE(testsupport::isEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(testsupport::isEnabled(GL_BLEND));
    EXPECT_EQ(testsupport::getMatrix(GL_PROJECTION_MATRIX), projection);
    EXPECT_EQ(testsupport::stackDepth(GL_PROJECTION_STACK_DEPTH), projectionDepth);
    float colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[2], 0.75f);
}

}  // namespace
