/*
 * Checks that effects are found by name, made as the right class and given their parameters. The
 * first three tests never draw and set no context, so they run as plain tests outside the GL
 * fixture. The last two draw one effect made by makeEffect, then read back a pixel or the GL blend
 * state, because that is where a stored parameter shows.
 */
#include "effects/EffectFactory.h"

#include "EffectFixture.h"
#include "effects/Effect.h"
#include "platform/Gl.h"

#include <gtest/gtest.h>

#include <string>

using effecttest::EffectGlTest;
using effecttest::makeEffect;
using testsupport::readPixel;
using testsupport::Rgba;

TEST(EffectFactory, MatchesKeysWithoutRegardToCaseAndFallsBackToEffectTest) {
    struct Case {
        const char* typeName;
        const char* expected;
    };
    const Case cases[] = {
        {"effecttest", "EffectTest"},
        {"EffectFlash", "EffectFlash"},
        {"EFFECTFLASH", "EffectFlash"},
        {"effectClearBuffer", "EffectClearBuffer"},
        {"EffectRender2Texture", "EffectRender2Texture"},
        {"effectmotionblur", "EffectMotionBlur"},
        {"EffectWeirdBlur", "EffectWeirdBlur"},
        // Anything else draws nothing rather than failing.
        {"", "EffectTest"},
        {"effectflashy", "EffectTest"},
        {"effectflas", "EffectTest"},
        {"flash", "EffectTest"},
        {"effect flash", "EffectTest"},
        {nullptr, "EffectTest"},
    };
    effects::EffectFactory factory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeName != nullptr ? c.typeName : "(null)");
        std::unique_ptr<effects::Effect> effect = factory.createEffect(c.typeName);
        ASSERT_NE(effect, nullptr);
        EXPECT_STREQ(effect->getTypeName(), c.expected);
    }
}

// The table the factory creates from (and the checker reads): each row makes
// its own class, and a render-texture use goes with a "texture" parameter.
TEST(EffectFactory, TheTableOfTypesMatchesTheClasses) {
    // The loop takes each row by reference because the pointer comparison below expects the lookup
    // to return that very row, not an equal copy.
    for (const effects::EffectTypeInfo& type : effects::effectTypes()) {
        SCOPED_TRACE(type.key);
        const std::unique_ptr<effects::Effect> effect(type.make());
        ASSERT_NE(effect, nullptr);
        EXPECT_STREQ(effect->getTypeName(), type.className);
        EXPECT_EQ(effects::findEffectType(type.className), &type);  // the class name is a key too, without case
        bool readsTexture = false;
        for (const effects::EffectParameterInfo& parameter : type.parameters) {
            readsTexture = readsTexture || std::string(parameter.name) == "texture";
        }
        // Fails both ways: for a type that lists "texture" but declares no use, and for one that
        // declares a use without listing it.
        EXPECT_EQ(readsTexture, type.renderTexture != effects::RenderTextureUse::None);
    }
    EXPECT_STREQ(effects::fallbackEffectType().className, "EffectTest");
    // The lookup itself reports a miss as null; createEffect is what turns such a name into an
    // EffectTest.
    EXPECT_EQ(effects::findEffectType("effectflsh"), nullptr);
    EXPECT_EQ(effects::findEffectType(nullptr), nullptr);
}

// The answer is 0 for matched, unknown, empty and null names alike, so a caller cannot learn from
// it whether a value was taken.
TEST(EffectFactory, EverySetParameterCallAnswersZero) {
    const char* types[] = {"effecttest", "effectflash", "effectclearbuffer", "effectrender2texture",
                           "effectmotionblur", "effectweirdblur"};
    // Neither -1.5 nor 1e30 fits an unsigned 32-bit integer, so an effect that keeps a
    // whole-number id or width has to cope with both.
    const effecttest::Param calls[] = {
        {"color", "r", 0.5f}, {"COLOR", "x", 1.0f}, {"blend", "src", 770.9f}, {"texture", "ID", -1.5f},
        {"texture", "width", 1e30f}, {"unknown", "r", 1.0f}, {"", "", 0.0f}, {nullptr, nullptr, 0.0f},
    };
    effects::EffectFactory factory;
    for (const char* type : types) {
        std::unique_ptr<effects::Effect> effect = factory.createEffect(type);
        for (const effecttest::Param& call : calls) {
            EXPECT_EQ(effect->setParameter(call.param, call.component, call.value), 0) << type;
        }
    }
}

using SetParameterProtocol = EffectGlTest;

// Names compare without regard to case, unknown names change nothing and the
// components of one parameter stand alone.
TEST_F(SetParameterProtocol, ColourComponentsAreMatchedByNameWithoutRegardToCase) {
    auto clear = makeEffect("effectclearbuffer", {
                                                     {"Color", "R", 0.5f},
                                                     {"COLOR", "g", 0.25f},
                                                     {"color", "B", 1.0f},
                                                     {"color", "a", 1.0f},
                                                     {"color", "x", 0.0f},   // no such component
                                                     {"colour", "r", 0.0f},  // no such parameter
                                                     {"blend", "src", 0.0f},
                                                 });
    clear->render(0.0f);
    // 0.5 * 255 is 127.5 and 0.25 * 255 is 63.75, so the tolerance of 1 allows for rounding. Had
    // "colour" matched, red would read 0 instead of 128.
    EXPECT_TRUE(effecttest::near(readPixel(10, 10), Rgba{128, 64, 255, 255}, 1)) << testing::PrintToString(readPixel(10, 10));
}

TEST_F(SetParameterProtocol, BlendFactorsAreTruncatedTowardZero) {
    // 770 is GL_SRC_ALPHA and 771 is GL_ONE_MINUS_SRC_ALPHA. Rounding 770.9 to the nearest would
    // give 771, the wrong source factor, while 771.2 becomes 771 either way.
    auto flash = makeEffect("effectflash", {{"Blend", "SRC", 770.9f}, {"blend", "Dst", 771.2f}}, demo.get());
    flash->render(0.0f);
    EXPECT_EQ(testsupport::getInteger(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(testsupport::getInteger(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
}
