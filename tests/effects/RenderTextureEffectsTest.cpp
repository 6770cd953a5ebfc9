#include "effects/EffectMotionBlur.h"
#include "effects/EffectRender2Texture.h"
#include "effects/EffectWeirdBlur.h"
#include "render/RenderTextureTable.h"

#include "EffectFixture.h"
#include "gfx/TgaTexture.h"
#include "platform/Gl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

using effecttest::boundTextureLevel;
using effecttest::boundTextureLevelHeight;
using effecttest::boundTextureLevelWidth;
using effecttest::drawQuadrants;
using effecttest::EffectGlTest;
using effecttest::makeEffect;
using effecttest::near;
using effecttest::quadrantColour;
using testsupport::getInteger;
using testsupport::getMatrix;
using testsupport::isEnabled;
using testsupport::readPixel;
using testsupport::Rgba;

namespace {

std::unique_ptr<effects::Effect> makeRender2Texture(render::DrawContext& context, float width, float height,
                                                    float id) {
    return makeEffect("effectrender2texture",
                      {{"texture", "width", width}, {"texture", "height", height}, {"texture", "id", id}}, &context);
}

// A drawing effect with an opaque white colour and (GL_ONE, GL_ZERO), so it
// shows its texture unchanged.
std::unique_ptr<effects::Effect> makeOpaque(render::DrawContext& context, const char* type, float width, float height,
                                            float id) {
    return makeEffect(type, {{"texture", "width", width},
                             {"texture", "height", height},
                             {"texture", "id", id},
                             {"color", "r", 1},
                             {"color", "g", 1},
                             {"color", "b", 1},
                             {"color", "a", 1},
                             {"blend", "src", GL_ONE},
                             {"blend", "dst", GL_ZERO}},
                      &context);
}

Rgba texelAt(const std::vector<std::uint8_t>& texels, int width, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return {texels[i], texels[i + 1], texels[i + 2], texels[i + 3]};
}

bool allZero(const std::vector<std::uint8_t>& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

}  // namespace

// ---------------------------------------------------------------------------
// The render-texture table

using RenderTextureTableTest = EffectGlTest;

TEST_F(RenderTextureTableTest, CreatesAZeroedMipmappedTextureOnceForEachId) {
    render::RenderTextureTable table;
    EXPECT_EQ(table.findRenderTexture(0), nullptr);

    gfx::TgaTexture* entry = table.createRenderTexture(1024, 512, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->width, 1024u);
    EXPECT_EQ(entry->height, 512u);
    EXPECT_EQ(entry->bitsPerPixel, 32u);
    EXPECT_EQ(entry->id, 0);
    EXPECT_TRUE(entry->pixels.empty());
    EXPECT_NE(entry->textureName, 0u);
    EXPECT_EQ(table.getCount(), 1);
    EXPECT_EQ(table.findRenderTexture(0), entry);

    // The new texture stays bound, with every level down to 1 x 1 zeroed.
    EXPECT_EQ(getInteger(GL_TEXTURE_BINDING_2D), static_cast<int>(entry->textureName));
    int w = 0, h = 0;
    EXPECT_TRUE(allZero(boundTextureLevel(0, &w, &h)));
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 512);
    EXPECT_TRUE(allZero(boundTextureLevel(1, &w, &h)));
    EXPECT_EQ(w, 512);
    EXPECT_EQ(h, 256);
    EXPECT_EQ(boundTextureLevelWidth(10), 1);
    EXPECT_EQ(boundTextureLevelHeight(10), 1);
    GLint minFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);

    // The same id again: the same entry, its size unchanged.
    EXPECT_EQ(table.createRenderTexture(512, 256, 0), entry);
    EXPECT_EQ(entry->width, 1024u);
    EXPECT_EQ(table.getCount(), 1);
    EXPECT_EQ(testsupport::drainGlErrors(), 0u);
}

TEST_F(RenderTextureTableTest, FindsOnlyIdsBelowTheCount) {
    render::RenderTextureTable table;
    // An id that is not below the count is never found, even once its own
    // entry exists, so each create of it makes another entry.
    gfx::TgaTexture* five = table.createRenderTexture(1, 1, 5);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(table.findRenderTexture(5), nullptr);
    EXPECT_NE(table.createRenderTexture(1, 1, 5), five);
    EXPECT_EQ(table.getCount(), 2);
    // Below the count but held by no entry; negative ids are huge unsigned.
    EXPECT_EQ(table.findRenderTexture(1), nullptr);
    EXPECT_EQ(table.findRenderTexture(-1), nullptr);
    gfx::TgaTexture* zero = table.createRenderTexture(1, 1, 0);
    EXPECT_EQ(table.getCount(), 3);
    EXPECT_EQ(table.findRenderTexture(0), zero);
}

TEST_F(RenderTextureTableTest, RefusesNewIdsWhenFullAndSizesNoTextureCanHave) {
    render::RenderTextureTable table;
    const int maxSize = getInteger(GL_MAX_TEXTURE_SIZE);
    EXPECT_EQ(table.createRenderTexture(0, 256, 0), nullptr);
    EXPECT_EQ(table.createRenderTexture(512, 0, 0), nullptr);
    EXPECT_EQ(table.createRenderTexture(static_cast<std::uint32_t>(maxSize) * 2, 256, 0), nullptr);
    EXPECT_EQ(table.createRenderTexture(0xFFFFFFFFu, 0xFFFFFFFFu, 0), nullptr);
    EXPECT_EQ(table.getCount(), 0);

    for (int id = 0; id < render::RenderTextureTable::kCapacity; ++id) {
        ASSERT_NE(table.createRenderTexture(1, 1, id), nullptr) << id;
    }
    EXPECT_EQ(table.createRenderTexture(1, 1, render::RenderTextureTable::kCapacity), nullptr);
    EXPECT_EQ(table.getCount(), render::RenderTextureTable::kCapacity);
    // Ids it already holds are still found and given.
    gfx::TgaTexture* last = table.findRenderTexture(render::RenderTextureTable::kCapacity - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(table.createRenderTexture(1, 1, render::RenderTextureTable::kCapacity - 1), last);
    EXPECT_EQ(testsupport::drainGlErrors(), 0u);
}

// ---------------------------------------------------------------------------
// EffectRender2Texture

TEST(EffectRender2TextureSize, RoundsTheRequestedSizeUpToATextureSize) {
    struct Case {
        std::uint32_t requested;
        std::uint32_t maxTextureSize;
        std::uint32_t width;   // texture width for `requested` as a width
        std::uint32_t height;  // texture height for `requested` as a height
    };
    const Case cases[] = {
        {0, 16384, 512, 256},
        {200, 16384, 512, 256},
        {255, 16384, 512, 256},
        {256, 16384, 512, 512},
        {300, 16384, 512, 512},
        {480, 16384, 512, 512},
        {511, 16384, 512, 512},
        {512, 16384, 1024, 1024},
        {640, 16384, 1024, 1024},
        {1023, 16384, 1024, 1024},
        // 1024 or more: the next power of two, up to the GL's largest texture.
        {1024, 16384, 1024, 1024},
        {1025, 16384, 2048, 1024},
        {1280, 16384, 2048, 1024},
        {4096, 16384, 4096, 1024},
        {4097, 4096, 4096, 1024},
        {16384, 16384, 16384, 1024},
        {20000, 16384, 16384, 1024},
        {2000, 1024, 1024, 1024},
        {0x80000000u, 16384, 16384, 1024},
        {0xFFFFFFFFu, 0x80000000u, 0x80000000u, 1024},  // -1 in the script, compared unsigned
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        EXPECT_EQ(effects::EffectRender2Texture::textureWidthFor(c.requested, c.maxTextureSize), c.width);
        EXPECT_EQ(effects::EffectRender2Texture::textureHeightFor(c.requested), c.height);
    }
}

using EffectRender2TextureTest = EffectGlTest;

TEST_F(EffectRender2TextureTest, InitCreatesTheRoundedTextureOfItsId) {
    struct Case {
        float width, height;
        std::uint32_t textureWidth, textureHeight;
    };
    const Case cases[] = {
        {640, 480, 1024, 512},
        {300, 200, 512, 256},
        {300, 512, 512, 1024},
        {1024.9f, 255.9f, 1024, 256},  // truncated before rounding
    };
    int id = 0;  // ids 0, 1, 2, ... in creation order, as the table needs
    for (const Case& c : cases) {
        SCOPED_TRACE(id);
        auto effect = makeEffect("effectrender2texture", {{"Texture", "Width", c.width},
                                                         {"TEXTURE", "height", c.height},
                                                         {"texture", "ID", static_cast<float>(id)}}, demo.get());
        effect->init();
        gfx::TgaTexture* entry = demo->renderTextures().findRenderTexture(id);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->width, c.textureWidth);
        EXPECT_EQ(entry->height, c.textureHeight);
        glBindTexture(GL_TEXTURE_2D, entry->textureName);
        EXPECT_EQ(boundTextureLevelWidth(0), static_cast<int>(c.textureWidth));
        EXPECT_EQ(boundTextureLevelHeight(0), static_cast<int>(c.textureHeight));
        ++id;
    }
}

TEST_F(EffectRender2TextureTest, EffectsWithOneIdShareTheFirstOnesTexture) {
    auto first = makeRender2Texture(*demo, 640, 480, 0);
    auto second = makeRender2Texture(*demo, 300, 200, 0);
    first->init();
    second->init();
    EXPECT_EQ(demo->renderTextures().getCount(), 1);
    gfx::TgaTexture* entry = demo->renderTextures().findRenderTexture(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->width, 1024u);
    EXPECT_EQ(entry->height, 512u);

    // What the second one copies lands in the shared texture.
    drawQuadrants();
    second->render(0.0f);
    EXPECT_TRUE(isEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(getInteger(GL_TEXTURE_BINDING_2D), static_cast<int>(entry->textureName));
    int w = 0, h = 0;
    const auto texels = boundTextureLevel(0, &w, &h);
    EXPECT_EQ(texelAt(texels, w, 10, 10), quadrantColour(10, 10));
    EXPECT_EQ(texelAt(texels, w, 299, 199), quadrantColour(299, 199));
    EXPECT_EQ(texelAt(texels, w, 300, 10), (Rgba{0, 0, 0, 0}));  // beyond its 300 x 200
    EXPECT_EQ(texelAt(texels, w, 10, 200), (Rgba{0, 0, 0, 0}));
    EXPECT_TRUE(boxes.empty());
}

// A larger region on a smaller shared texture copies what fits, without a
// GL error.
TEST_F(EffectRender2TextureTest, ACopyNeverReachesPastItsTexture) {
    auto small = makeRender2Texture(*demo, 300, 200, 0);  // 512 x 256
    auto large = makeRender2Texture(*demo, 640, 480, 0);  // shares it
    small->init();
    large->init();
    drawQuadrants();
    large->render(0.0f);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(testsupport::drainGlErrors(), 0u);
    int w = 0, h = 0;
    const auto texels = boundTextureLevel(0, &w, &h);
    ASSERT_EQ(w, 512);
    EXPECT_EQ(texelAt(texels, w, 511, 255), quadrantColour(511, 255));
}

TEST_F(EffectRender2TextureTest, ReportsAGlErrorWithTheCopysName) {
    auto effect = makeRender2Texture(*demo, 640, 480, 0);
    effect->init();
    answer = platform::MessageAnswer::Cancel;
    glEnable(0x1234);  // an error pending from earlier drawing: Invalid Enum
    effect->render(0.0f);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Opengl error");
    EXPECT_EQ(boxes[0].text, "EffectRender2Texture-glCopyTexSubImage2D: Invalid Enum");
    EXPECT_EQ(boxes[0].buttons, platform::MessageButtons::RetryCancel);
    EXPECT_EQ(boxes[0].icon, platform::MessageIcon::None);
    EXPECT_EQ(demo->quitRequested(), 1);

    // A clean copy clears the request again.
    effect->render(0.0f);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(demo->quitRequested(), 0);
}

// ---------------------------------------------------------------------------
// EffectMotionBlur

using EffectMotionBlurTest = EffectGlTest;

// Frame 1 is copied; in frame 2 the motion blur lays it over the whole
// viewport. Texture coordinates run to (0.625, 0.9375) of the 1024 x 512
// texture, so every pixel shows the texel copied from the same place.
TEST_F(EffectMotionBlurTest, ShowsAnEarlierFrameAcrossTheWholeViewport) {
    auto copy = makeRender2Texture(*demo, 640, 480, 0);
    auto blur = makeOpaque(*demo, "effectmotionblur", 640, 480, 0);
    copy->init();
    blur->init();

    drawQuadrants();
    copy->render(1.0f);

    glDisable(GL_TEXTURE_2D);
    glClear(GL_COLOR_BUFFER_BIT);
    const auto projection = getMatrix(GL_PROJECTION_MATRIX);
    blur->render(1.1f);

    // Sample points either side of the quadrant borders and near every edge:
    // a wrong texture extent would move the borders.
    const int xs[] = {2, 160, 316, 324, 480, 637};
    const int ys[] = {2, 120, 236, 244, 360, 477};
    for (int y : ys) {
        for (int x : xs) {
            EXPECT_TRUE(near(readPixel(x, y), quadrantColour(x, y), 2))
                << "(" << x << ", " << y << ") " << testing::PrintToString(readPixel(x, y));
        }
    }
    // The corner pixels are covered too (their texels blend with neighbours).
    for (auto [x, y] : {std::pair{0, 0}, std::pair{639, 0}, std::pair{0, 479}, std::pair{639, 479}}) {
        const Rgba expected = quadrantColour(x, y);
        const Rgba got = readPixel(x, y);
        EXPECT_GT(got.r + got.g + got.b, (expected.r + expected.g + expected.b) / 2)
            << "(" << x << ", " << y << ") " << testing::PrintToString(got);
    }

    EXPECT_TRUE(isEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(getInteger(GL_TEXTURE_BINDING_2D),
              static_cast<int>(demo->renderTextures().findRenderTexture(0)->textureName));
    EXPECT_FALSE(isEnabled(GL_BLEND));
    EXPECT_EQ(getInteger(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(getInteger(GL_PROJECTION_STACK_DEPTH), 1);
    EXPECT_EQ(getInteger(GL_MODELVIEW_STACK_DEPTH), 1);
    EXPECT_EQ(getMatrix(GL_PROJECTION_MATRIX), projection);
    EXPECT_EQ(testsupport::drainGlErrors(), 0u);
}

TEST_F(EffectMotionBlurTest, BlendsWithItsColourAndFactors) {
    auto copy = makeRender2Texture(*demo, 640, 480, 0);
    auto blur = makeEffect("effectmotionblur", {{"texture", "width", 640},
                                                {"texture", "height", 480},
                                                {"color", "r", 1},
                                                {"color", "g", 1},
                                                {"color", "b", 1},
                                                {"color", "a", 0.5f},
                                                {"blend", "src", GL_SRC_ALPHA},
                                                {"blend", "dst", GL_ONE_MINUS_SRC_ALPHA}}, demo.get());
    copy->init();
    blur->init();
    drawQuadrants();  // lower left red
    copy->render(0.0f);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    blur->render(0.0f);
    // Half the copied red, half the blue frame; alpha 0.5 * 0.5 + 0.5 * 1.
    EXPECT_TRUE(near(readPixel(100, 100), Rgba{128, 0, 128, 191}, 2)) << testing::PrintToString(readPixel(100, 100));
}

// The first motion blur that draws fixes the texture extent and quad size
// for all of them: a second one with half the size still draws the first
// one's quad, which in its own half-size overlay spans twice the viewport.
TEST_F(EffectMotionBlurTest, LaterMotionBlursReuseTheFirstOnesValues) {
    auto copy = makeRender2Texture(*demo, 640, 480, 0);
    auto full = makeOpaque(*demo, "effectmotionblur", 640, 480, 0);
    auto half = makeOpaque(*demo, "effectmotionblur", 320, 240, 0);
    copy->init();
    full->init();
    half->init();
    drawQuadrants();
    copy->render(0.0f);

    // The viewport shows frame pixels 160..480 across and 120..360 up.
    full->render(0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    half->render(0.0f);
    EXPECT_TRUE(near(readPixel(4, 4), quadrantColour(162, 122), 2)) << testing::PrintToString(readPixel(4, 4));
    EXPECT_TRUE(near(readPixel(635, 475), quadrantColour(477, 357), 2)) << testing::PrintToString(readPixel(635, 475));
    EXPECT_TRUE(near(readPixel(635, 4), quadrantColour(477, 122), 2));
    EXPECT_TRUE(near(readPixel(4, 475), quadrantColour(162, 357), 2));

    // Had it drawn first (on a timeline of its own), its own values would
    // show frame pixels 0..320 and 0..240: the lower-left quadrant over the
    // whole viewport.
    timeline::Demo fresh(640, 480);
    auto freshCopy = makeRender2Texture(fresh, 640, 480, 0);
    auto freshHalf = makeOpaque(fresh, "effectmotionblur", 320, 240, 0);
    freshCopy->init();
    freshHalf->init();
    drawQuadrants();
    freshCopy->render(0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    freshHalf->render(0.0f);
    EXPECT_TRUE(near(readPixel(4, 4), quadrantColour(0, 0), 2));
    EXPECT_TRUE(near(readPixel(635, 475), quadrantColour(0, 0), 2)) << testing::PrintToString(readPixel(635, 475));
}

// Ids must start at 0: a copy with id 1 makes a texture that is never found,
// and the drawing effects with that id draw nothing at all.
TEST_F(EffectMotionBlurTest, DrawingEffectsWithoutATextureDrawNothing) {
    auto copy = makeRender2Texture(*demo, 640, 480, 1);
    copy->init();
    ASSERT_EQ(demo->renderTextures().getCount(), 1);
    EXPECT_EQ(demo->renderTextures().findRenderTexture(1), nullptr);

    for (const char* type : {"effectmotionblur", "effectweirdblur"}) {
        SCOPED_TRACE(type);
        auto effect = makeOpaque(*demo, type, 640, 480, 1);
        effect->init();
        glBindTexture(GL_TEXTURE_2D, 0);
        glViewport(0, 0, 320, 240);
        drawQuadrants();
        effect->render(0.0f);
        for (auto [x, y] : {std::pair{10, 10}, std::pair{330, 250}, std::pair{320, 240}, std::pair{600, 240}}) {
            EXPECT_EQ(readPixel(x, y), quadrantColour(x, y)) << x << ", " << y;
        }
        EXPECT_FALSE(isEnabled(GL_TEXTURE_2D));
        EXPECT_EQ(getInteger(GL_MATRIX_MODE), GL_MODELVIEW);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], 320);
        EXPECT_EQ(testsupport::drainGlErrors(), 0u);
        glViewport(0, 0, 640, 480);
    }
}

// A motion blur of size 0 (unset) has an empty overlay box: it draws nothing
// and fixes nothing.
TEST_F(EffectMotionBlurTest, ASizeOfZeroDrawsNothing) {
    auto copy = makeRender2Texture(*demo, 640, 480, 0);
    auto unset = makeEffect("effectmotionblur", {}, demo.get());
    auto full = makeOpaque(*demo, "effectmotionblur", 640, 480, 0);
    copy->init();
    unset->init();
    full->init();
    drawQuadrants();
    copy->render(0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unset->render(0.0f);
    EXPECT_EQ(readPixel(320, 240), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(testsupport::drainGlErrors(), 0u);
    full->render(0.0f);
    EXPECT_TRUE(near(readPixel(500, 400), quadrantColour(500, 400), 2));
}

// ---------------------------------------------------------------------------
// EffectWeirdBlur

using EffectWeirdBlurTest = EffectGlTest;

TEST_F(EffectWeirdBlurTest, CopiesTheFrameAndLeavesItsStateAsDesigned) {
    auto copy = makeRender2Texture(*demo, 640, 480, 0);
    auto weird = makeEffect("effectweirdblur", {{"texture", "id", 0},
                                                {"blend", "src", GL_SRC_ALPHA},
                                                {"blend", "dst", GL_ONE_MINUS_SRC_ALPHA},
                                                {"color", "r", 0.5f}}, demo.get());
    copy->init();
    weird->init();
    const GLuint name = demo->renderTextures().findRenderTexture(0)->textureName;

    drawQuadrants();
    glViewport(0, 0, 320, 240);  // the pass sets its own fixed viewport
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    const auto projection = getMatrix(GL_PROJECTION_MATRIX);
    const auto modelview = getMatrix(GL_MODELVIEW_MATRIX);
    weird->render(2.0f);

    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);
    EXPECT_FALSE(isEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(isEnabled(GL_BLEND));
    EXPECT_FALSE(isEnabled(GL_LINE_STIPPLE));
    EXPECT_EQ(getInteger(GL_TEXTURE_BINDING_2D), 0);
    EXPECT_EQ(getInteger(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(getInteger(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(getInteger(GL_MATRIX_MODE), GL_PROJECTION);  // left as the pass always left it
    EXPECT_EQ(getInteger(GL_PROJECTION_STACK_DEPTH), 1);
    EXPECT_EQ(getInteger(GL_MODELVIEW_STACK_DEPTH), 1);
    EXPECT_EQ(getMatrix(GL_PROJECTION_MATRIX), projection);
    EXPECT_EQ(getMatrix(GL_MODELVIEW_MATRIX), modelview);
    EXPECT_EQ(testsupport::drainGlErrors(), 0u);
    EXPECT_TRUE(boxes.empty());

    // The copies put the frame into the texture of its id.
    glBindTexture(GL_TEXTURE_2D, name);
    int w = 0, h = 0;
    const auto texels = boundTextureLevel(0, &w, &h);
    for (auto [x, y] : {std::pair{100, 100}, std::pair{400, 100}, std::pair{100, 300}, std::pair{500, 470}}) {
        EXPECT_EQ(texelAt(texels, w, x, y), quadrantColour(x, y)) << x << ", " << y;
    }
    EXPECT_EQ(texelAt(texels, w, 600, 100), (Rgba{0, 0, 0, 0}));  // beyond the 512 columns copied

    // With identity matrices the axes run through the centre of the viewport:
    // red to the right edge, green to the top.
    EXPECT_TRUE(near(readPixel(500, 240), Rgba{255, 0, 0, 255}, 0)) << testing::PrintToString(readPixel(500, 240));
    EXPECT_TRUE(near(readPixel(320, 400), Rgba{0, 255, 0, 255}, 0)) << testing::PrintToString(readPixel(320, 400));
    EXPECT_EQ(readPixel(100, 100), quadrantColour(100, 100));
}

TEST_F(EffectWeirdBlurTest, CopiesOnlyWhatFitsASmallTexture) {
    auto copy = makeRender2Texture(*demo, 300, 200, 0);  // 512 x 256
    auto weird = makeOpaque(*demo, "effectweirdblur", 0, 0, 0);
    copy->init();
    weird->init();
    drawQuadrants();
    weird->render(0.0f);
    EXPECT_EQ(testsupport::drainGlErrors(), 0u);
    glBindTexture(GL_TEXTURE_2D, demo->renderTextures().findRenderTexture(0)->textureName);
    int w = 0, h = 0;
    const auto texels = boundTextureLevel(0, &w, &h);
    ASSERT_EQ(h, 256);
    EXPECT_EQ(texelAt(texels, w, 400, 250), quadrantColour(400, 250));
}
