#include "gfx/Picture.h"

#include "platform/Gl.h"
#include "render/RenderTextureTable.h"
#include "support/GlTest.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

using gfx::Picture;
using testsupport::GlTest;
using testsupport::Rgba;

namespace {

std::array<int, 4> viewportNow() {
    GLint v[4] = {};
    glGetIntegerv(GL_VIEWPORT, v);
    return {v[0], v[1], v[2], v[3]};
}

}  // namespace

// The largest picture of whole 4 x 3 blocks, centred.
TEST(Picture, FitsTheLargestCentredFourByThreePicture) {
    struct Case {
        int dw, dh;
        int x, y, w, h;
    };
    const Case cases[] = {
        {640, 480, 0, 0, 640, 480},       {1280, 960, 0, 0, 1280, 960},  {1920, 1080, 240, 0, 1440, 1080},
        {2880, 2160, 0, 0, 2880, 2160},   {3840, 2160, 480, 0, 2880, 2160}, {1000, 500, 168, 1, 664, 498},
        {800, 1000, 0, 200, 800, 600},    {641, 481, 0, 0, 640, 480},    {3, 2, 1, 1, 0, 0},
        {0, 0, 0, 0, 0, 0},               {-5, 100, 0, 50, 0, 0},
    };
    for (const Case& c : cases) {
        const Picture p = Picture::fit(c.dw, c.dh);
        EXPECT_EQ((std::array<int, 4>{p.x(), p.y(), p.width(), p.height()}),
                  (std::array<int, 4>{c.x, c.y, c.w, c.h}))
            << c.dw << "x" << c.dh;
    }
    EXPECT_TRUE(Picture().isUnscaled());
    EXPECT_FALSE(Picture().hasBars());
    EXPECT_EQ(Picture::fit(1920, 1080).scale(), 2.25);
    EXPECT_TRUE(Picture::fit(1920, 1080).hasBars());
}

// A render texture holds the scaled copy region: the same size at scale 1;
// where the GL takes any size, the unscaled size times the scale (the region
// keeps its share of the texture), else the next power of two beyond the
// region; never above the GL's largest texture.
TEST(Picture, RenderTexturesGrowWithTheScaledRegion) {
    struct Case {
        std::uint32_t requested, unscaled;
        double scale;
        std::uint32_t max;
        bool anySize;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {640, 1024, 1.0, 16384, false, 1024},  {480, 512, 1.0, 16384, false, 512},
        {100, 512, 1.0, 16384, false, 512},    {640, 1024, 2.0, 16384, false, 2048},
        {480, 512, 2.0, 16384, false, 1024},   {640, 1024, 2.25, 16384, false, 2048},
        {480, 512, 2.25, 16384, false, 2048},  {640, 1024, 4.5, 16384, false, 4096},
        {480, 512, 4.5, 16384, false, 4096},   {640, 1024, 4.5, 2048, false, 2048},
        {100, 512, 2.25, 16384, false, 512},   {640, 1024, 0.5, 16384, false, 1024},
        {0xFFFFFFFFu, 1024, 3.0, 16384, false, 4096},
        // Any size: scale 1 and scale 2 as above; 2.25 and 4.5 no longer jump.
        {640, 1024, 1.0, 16384, true, 1024},   {480, 512, 1.0, 16384, true, 512},
        {640, 1024, 2.0, 16384, true, 2048},   {480, 512, 2.0, 16384, true, 1024},
        {640, 1024, 2.25, 16384, true, 2304},  {480, 512, 2.25, 16384, true, 1152},
        {512, 512, 2.25, 16384, true, 1152},   {640, 1024, 4.5, 16384, true, 4608},
        {480, 512, 4.5, 16384, true, 2304},    {640, 1024, 2.0 + 1.0 / 160, 16384, true, 2055},
        {640, 1024, 4.5, 3000, true, 3000},    {640, 1024, 2.25, 0, true, 1024},
        {640, 1024, 0.5, 16384, true, 1024},   {0xFFFFFFFFu, 1024, 3.0, 16384, true, 3072},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gfx::scaledTextureSize(c.requested, c.unscaled, c.scale, c.max, c.anySize), c.expected)
            << c.requested << " at " << c.scale << (c.anySize ? " (any size)" : " (powers of two)");
    }
}

class PictureGlTest : public GlTest {};

// Viewports given in picture pixels land on the picture's window pixels.
TEST_F(PictureGlTest, ViewportsAndWidthsFollowTheScale) {
    const Picture wide = Picture::fit(1920, 1080);
    wide.viewportWhole();
    EXPECT_EQ(viewportNow(), (std::array<int, 4>{240, 0, 1440, 1080}));
    wide.viewport(0, 0, 640, 480);
    EXPECT_EQ(viewportNow(), (std::array<int, 4>{240, 0, 1440, 1080}));
    wide.viewport(320, 240, 320, 240);
    EXPECT_EQ(viewportNow(), (std::array<int, 4>{960, 540, 720, 540}));
    EXPECT_FLOAT_EQ(wide.lineWidth(3.0f), 6.75f);
    EXPECT_FLOAT_EQ(wide.lineWidth(0.25f), 2.25f);  // thinner than a pixel: one picture pixel
    EXPECT_EQ(wide.stippleFactor(2), 5);
    EXPECT_EQ(wide.toPixelCount(512), 1152u);

    const Picture unscaled;
    unscaled.viewport(0, 0, 640, 480);
    EXPECT_EQ(viewportNow(), (std::array<int, 4>{0, 0, 640, 480}));
    EXPECT_EQ(unscaled.lineWidth(0.25f), 0.25f);
    EXPECT_EQ(unscaled.stippleFactor(1), 1);
    EXPECT_EQ(unscaled.toPixelCount(0xFFFFFFFFu), 0xFFFFFFFFu);
    EXPECT_EQ(testsupport::drainGlErrors(), 0u);
}

// A frame's clears may cover the bars; at its end the bars are black again,
// the picture keeps what the scene drew, and the clear colour and the
// caller's scissor are left as they were.
TEST_F(PictureGlTest, BarsAreBlackAfterTheFrameWhateverItsClearsCovered) {
    const Picture small = Picture::placed(80, 60, 480, 640, 480);  // 480 x 360 at (80, 60)
    ASSERT_EQ(small.height(), 360);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    small.beginFrame();
    EXPECT_FALSE(testsupport::isEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(viewportNow(), (std::array<int, 4>{80, 60, 480, 360}));
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);  // the scene's clear
    glEnable(GL_SCISSOR_TEST);
    glScissor(1, 2, 3, 4);
    small.endFrame();
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 1.0f);
    EXPECT_EQ(clear[1], 0.0f);
    EXPECT_TRUE(testsupport::isEnabled(GL_SCISSOR_TEST));
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ((std::array<int, 4>{box[0], box[1], box[2], box[3]}), (std::array<int, 4>{1, 2, 3, 4}));
    glDisable(GL_SCISSOR_TEST);
    const Rgba black{0, 0, 0, 0}, red{255, 0, 0, 255};
    EXPECT_EQ(testsupport::readPixel(79, 240), black);
    EXPECT_EQ(testsupport::readPixel(0, 0), black);
    EXPECT_EQ(testsupport::readPixel(80, 60), red);
    EXPECT_EQ(testsupport::readPixel(559, 419), red);
    EXPECT_EQ(testsupport::readPixel(560, 419), black);
    EXPECT_EQ(testsupport::readPixel(639, 479), black);
    EXPECT_EQ(testsupport::readPixel(300, 59), black);
    EXPECT_EQ(testsupport::readPixel(300, 420), black);

    // No bars: nothing cleared at either end, no scissor.
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Picture().beginFrame();
    EXPECT_FALSE(testsupport::isEnabled(GL_SCISSOR_TEST));
    Picture().endFrame();
    EXPECT_EQ(testsupport::readPixel(0, 0), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(testsupport::drainGlErrors(), 0u);
}

// A copy takes the picture's own pixels from its corner, cut at its edges.
TEST_F(PictureGlTest, CopiesStartAtThePicturesCornerAndStopAtItsEdges) {
    const Picture small = Picture::placed(80, 60, 480, 640, 480);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(80, 60, 1, 1);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);  // the picture's corner pixel is green
    glDisable(GL_SCISSOR_TEST);
    render::RenderTextureTable table;
    gfx::TgaTexture* t = table.createRenderTexture(512, 512, 0);
    ASSERT_NE(t, nullptr);
    glBindTexture(GL_TEXTURE_2D, t->textureName);
    small.copyToTexture(1000, 1000);  // beyond the picture and the texture: cut, no error
    EXPECT_EQ(testsupport::drainGlErrors(), 0u);
    std::vector<std::uint8_t> texels(512 * 512 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(texels[1], 255);                                  // (0, 0): the corner, green
    EXPECT_EQ(texels[(1 * 512 + 1) * 4 + 2], 255);              // (1, 1): blue
    EXPECT_EQ(texels[(359 * 512 + 479) * 4 + 2], 255);          // the picture's last pixel
    EXPECT_EQ(texels[(360 * 512 + 0) * 4 + 2], 0);              // above the picture: untouched
    EXPECT_EQ(texels[(0 * 512 + 480) * 4 + 2], 0);              // right of it: untouched
    glBindTexture(GL_TEXTURE_2D, 0);
}

// A new scale resizes every render texture in place: same entry and id, new
// texels, and the bound texture follows its entry.
TEST_F(PictureGlTest, ANewScaleResizesTheRenderTexturesInPlace) {
    render::RenderTextureTable table;
    gfx::TgaTexture* a = table.createRenderTexture(1024, 512, 0, 640, 480);
    ASSERT_NE(a, nullptr);
    glBindTexture(GL_TEXTURE_2D, a->textureName);
    table.setScale(2.25);
    EXPECT_EQ(table.findRenderTexture(0), a);
    // llvmpipe takes any size: 2.25 times the size at scale 1.
    EXPECT_EQ(a->width, 2304u);
    EXPECT_EQ(a->height, 1152u);
    EXPECT_EQ(testsupport::getInteger(GL_TEXTURE_BINDING_2D), static_cast<int>(a->textureName));
    // The whole mipmap chain is there, halved and rounded down to 1 x 1.
    GLint levelSize[2] = {0, 0};
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &levelSize[0]);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_HEIGHT, &levelSize[1]);
    EXPECT_EQ(levelSize[0], 1152);
    EXPECT_EQ(levelSize[1], 576);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 11, GL_TEXTURE_WIDTH, &levelSize[0]);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 11, GL_TEXTURE_HEIGHT, &levelSize[1]);
    EXPECT_EQ(levelSize[0], 1);  // 2304 >> 11
    EXPECT_EQ(levelSize[1], 1);
    gfx::TgaTexture* b = table.createRenderTexture(512, 256, 1, 300, 200);  // made at the new scale
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width, 1152u);  // 675 pixels
    EXPECT_EQ(b->height, 576u);  // 450 pixels
    EXPECT_EQ(testsupport::drainGlErrors(), 0u);
    table.setScale(1.0);
    EXPECT_EQ(a->width, 1024u);
    EXPECT_EQ(a->height, 512u);
    EXPECT_EQ(b->width, 512u);
    EXPECT_EQ(b->height, 256u);
    EXPECT_EQ(testsupport::drainGlErrors(), 0u);
    glBindTexture(GL_TEXTURE_2D, 0);
}
