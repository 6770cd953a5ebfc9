#include "gfx/Particles.h"

#include "gfx/Random.h"
#include "platform/Gl.h"
#include "support/GlTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

using gfx::ParticleEmitter;
using gfx::ParticleSystem;
using gfx::Vec3;
using testsupport::GlTest;
using testsupport::readPixel;
using testsupport::Rgba;

namespace {

constexpr float kScale = 3.0518509e-5f;  // randomFloat's factor

// Gives every particle exactly the full life: one update long enough to run
// every life out makes them all reborn at the origin.
void rebirthAll(ParticleEmitter& e, float t0) {
    const float decay = e.decay();
    e.setDecay(1.0e6f);
    e.update(t0);
    e.update(t0 + 0.5f);
    e.setDecay(decay);
}

}  // namespace

TEST(ParticleEmitter, StartsEmptyWithZeroSettingsAndDecay50) {
    ParticleEmitter e;
    EXPECT_EQ(e.particleCount(), 0);
    EXPECT_EQ(e.decay(), 50.0f);
    EXPECT_EQ(e.lastUpdateTime(), -1.0f);
    for (const Vec3& v : {e.origin(), e.offset()}) {
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_EQ(v.z, 0.0f);
    }
    EXPECT_EQ(e.life(), 0.0f);
    EXPECT_EQ(e.size(), 0.0f);
}

TEST(ParticleEmitter, SpawnFillsThePoolFromOriginPlusOffsetWithRandomLives) {
    struct Case {
        int n, count;
    };
    for (const Case& c : {Case{1000, 800}, Case{800, 800}, Case{799, 799}, Case{10, 10}, Case{0, 0}, Case{-3, -3}}) {
        SCOPED_TRACE(c.n);
        gfx::Random random;  // a fresh sequence: state 1
        auto e = std::make_unique<ParticleEmitter>();
        e->setOrigin(Vec3(1.0f, 2.0f, 3.0f, 1.0f));
        e->setOffset(10.0f, 20.0f, 30.0f);
        e->setLife(600.0f);
        e->setSize(4.0f);
        EXPECT_EQ(e->spawn(c.n, random), c.n);
        EXPECT_EQ(e->particleCount(), c.count);

        // One random value per particle, in index order, and no more.
        random.setState(1);
        for (int i = 0; i < c.count; ++i) {
            const gfx::Particle& p = e->particle(i);
            ASSERT_EQ(p.life, random.next() * 600.0f) << i;
            ASSERT_EQ(p.x, 11.0f);
            ASSERT_EQ(p.y, 22.0f);
            ASSERT_EQ(p.z, 33.0f);
            ASSERT_EQ(p.size, 4.0f);
        }
        const std::uint32_t afterExpected = random.state();
        random.setState(1);
        e->spawn(c.n, random);
        EXPECT_EQ(random.state(), afterExpected);
    }
}

TEST(ParticleEmitter, SpawnBeforeTheOffsetIsSetStartsParticlesAtTheOrigin) {
    gfx::Random random;
    ParticleEmitter e;
    e.setOrigin(Vec3(5.0f, 6.0f, 7.0f, 1.0f));
    e.setLife(10.0f);
    e.spawn(3, random);
    e.setOffset(0.0f, 1.0f, 0.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(e.particle(i).x, 5.0f);
        EXPECT_EQ(e.particle(i).y, 6.0f);
        EXPECT_EQ(e.particle(i).z, 7.0f);
    }
}

TEST(ParticleEmitter, UpdateStepsOnlyWhenMoreThanAHundredthOfASecondPassed) {
    gfx::Random random;  // a fresh sequence: state 1
    ParticleEmitter e;
    e.setOrigin(Vec3(0.0f, 0.0f, 0.0f, 1.0f));
    e.setOffset(0.0f, 1.0f, 0.0f);
    e.setLife(100.0f);
    e.setDecay(64.0f);
    e.spawn(3, random);
    // Lives 41, 18467 and 6334 / 32767 of 100.
    const float lives[3] = {41.0f * kScale * 100.0f, 18467.0f * kScale * 100.0f, 6334.0f * kScale * 100.0f};

    // Times chosen so every difference is exact in binary: a step of 1/32 s
    // at decay 64 takes exactly 2 life units.
    struct Step {
        float t;
        bool advances;
    };
    const Step steps[] = {
        {2.0f, false},          // the first call only records the time
        {2.0078125f, false},    // 1/128 s later: not more than 0.01
        {2.03125f, true},       // 1/32 s after the last step
        {2.0390625f, false},    // 1/128 s after that step
        {1.0f, false},          // backwards
        {2.0625f, true},        // 1/32 s after the last step again
    };
    float expectedLife[3] = {lives[0], lives[1], lives[2]};
    float expectedY[3] = {1.0f, 1.0f, 1.0f};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.t);
        e.update(s.t);
        if (s.advances) {
            for (int i = 0; i < 3; ++i) {
                expectedLife[i] -= 2.0f;
                if (expectedLife[i] <= 0.0f) {  // particle 0 (life 0.125) on the first step
                    expectedLife[i] = 100.0f;
                    expectedY[i] = 0.0f;
                } else {
                    expectedY[i] += 1.0f;
                }
            }
            EXPECT_EQ(e.lastUpdateTime(), s.t);
        }
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(e.particle(i).life, expectedLife[i]) << i;
            EXPECT_EQ(e.particle(i).y, expectedY[i]) << i;
        }
    }
    // Particle 0 was reborn on the first step and rose on the second.
    EXPECT_EQ(e.particle(0).life, 98.0f);
    EXPECT_EQ(e.particle(0).y, 1.0f);
}

TEST(ParticleEmitter, LifeReachingExactlyZeroIsRebornAtTheOriginWithoutRising) {
    gfx::Random random;
    ParticleEmitter e;
    e.setOrigin(Vec3(3.0f, 4.0f, 5.0f, 1.0f));
    e.setOffset(1.0f, 2.0f, 3.0f);
    e.setLife(1.0f);
    e.setDecay(4.0f);
    e.spawn(5, random);
    rebirthAll(e, 0.0f);  // every life is now exactly 1, at t = 0.5
    for (int i = 0; i < 5; ++i) ASSERT_EQ(e.particle(i).life, 1.0f);
    e.setLife(7.0f);      // rebirth takes the full life current at that step
    e.update(0.75f);      // 0.25 s x 4 = exactly 1
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(e.particle(i).life, 7.0f);
        EXPECT_EQ(e.particle(i).x, 3.0f);
        EXPECT_EQ(e.particle(i).y, 4.0f);
        EXPECT_EQ(e.particle(i).z, 5.0f);
    }
}

TEST(ParticleSystem, HoldsFiveEmittersEachWithItsOwnClock) {
    gfx::Random random;
    std::vector<std::unique_ptr<ParticleEmitter>> emitters;
    ParticleSystem system;
    for (int i = 0; i < 6; ++i) {
        emitters.push_back(std::make_unique<ParticleEmitter>());
        ParticleEmitter& e = *emitters.back();
        e.setLife(100.0f);
        e.setDecay(64.0f);
        e.spawn(1, random);
        rebirthAll(e, 0.0f);  // life 100, last update 0.5
        system.addEmitter(e);
    }
    EXPECT_EQ(system.emitterCount(), 5);
    EXPECT_EQ(system.emitter(4), emitters[4].get());
    EXPECT_EQ(system.emitter(5), nullptr);

    // One update at the same t advances every held emitter, not just the first.
    system.update(0.53125f);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(emitters[static_cast<std::size_t>(i)]->particle(0).life, 98.0f) << i;
    EXPECT_EQ(emitters[5]->particle(0).life, 100.0f);
    EXPECT_EQ(emitters[5]->lastUpdateTime(), 0.5f);
}

namespace {

// One unit per pixel, the origin at the middle of the 640 x 480 viewport.
void pixelProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-320.0, 320.0, -240.0, 240.0, -100.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Lit pixels on the row through (x, y), counted rightwards from x.
int litToTheRight(int x, int y) {
    int n = 0;
    while (x + n < 640 && readPixel(x + n, y).r != 0) ++n;
    return n;
}

}  // namespace

class ParticleDraw : public GlTest {};

TEST_F(ParticleDraw, SizeAndAlphaFollowTheRemainingLife) {
    gfx::Random random;
    struct Case {
        const char* name;
        float decayAfterRebirth;  // over 0.25 s, from a full life of 1
        float lifeAtDraw;         // full life when drawing
        int halfWidth;            // pixels
        int alpha;
    };
    const Case cases[] = {
        {"full life", 0.0f, 1.0f, 40, 255},
        {"quarter life", 3.0f, 1.0f, 10, 64},
        {"half life", 2.0f, 1.0f, 20, 128},
        // A smaller full life set later: alpha above 1 (clamped) and larger than the size.
        {"life lowered after spawn", 0.0f, 0.5f, 80, 255},
        // Nothing to fade against: nothing drawn.
        {"full life 0", 0.0f, 0.0f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetGlState();
        pixelProjection();
        ParticleEmitter e;
        e.setLife(1.0f);
        e.setSize(40.0f);
        e.spawn(1, random);
        rebirthAll(e, 0.0f);
        e.setDecay(c.decayAfterRebirth);
        e.update(0.75f);
        e.setLife(c.lifeAtDraw);
        e.draw();
        EXPECT_EQ(testsupport::drainGlErrors(), 0u);
        EXPECT_NEAR(litToTheRight(320, 240), c.halfWidth, 1);
        EXPECT_NEAR(litToTheRight(320, 240 - c.halfWidth / 2), c.halfWidth, 1);  // a square, not a line
        const Rgba centre = readPixel(320, 240);
        EXPECT_NEAR(centre.a, c.alpha, 1);
        EXPECT_EQ(centre.r, c.alpha == 0 ? 0 : 255);
    }
}

TEST_F(ParticleDraw, BothSquaresSpanTheTextureTheSameWay) {
    gfx::Random random;
    // 2 x 2 texture, (s, t) = (0,0) red, (1,0) green, (0,1) blue, (1,1) white.
    const std::uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);

    struct View {
        const char* name;
        float yawDegrees;  // 0: looking down -z at the first square; 90: down -x at the second
    };
    for (const View& v : {View{"square facing z", 0.0f}, View{"square facing x", 90.0f}}) {
        SCOPED_TRACE(v.name);
        testsupport::resetGlState();
        pixelProjection();
        glRotatef(v.yawDegrees, 0.0f, 1.0f, 0.0f);
        glBindTexture(GL_TEXTURE_2D, tex);
        glEnable(GL_TEXTURE_2D);
        ParticleEmitter e;
        e.setLife(1.0f);
        e.setSize(40.0f);
        e.spawn(1, random);
        rebirthAll(e, 0.0f);
        e.draw();
        glDisable(GL_TEXTURE_2D);
        EXPECT_EQ(readPixel(350, 270), (Rgba{255, 255, 255, 255}));  // upper right: (1, 1)
        EXPECT_EQ(readPixel(290, 270), (Rgba{0, 0, 255, 255}));      // upper left: (0, 1)
        EXPECT_EQ(readPixel(350, 210), (Rgba{0, 255, 0, 255}));      // lower right: (1, 0)
        EXPECT_EQ(readPixel(290, 210), (Rgba{255, 0, 0, 255}));      // lower left: (0, 0)
        EXPECT_EQ(readPixel(370, 240), (Rgba{0, 0, 0, 0}));          // outside
    }
    glDeleteTextures(1, &tex);
}

TEST_F(ParticleDraw, SystemDrawsOnlyItsFirstFiveEmitters) {
    gfx::Random random;
    pixelProjection();
    std::vector<std::unique_ptr<ParticleEmitter>> emitters;
    ParticleSystem system;
    for (int i = 0; i < 6; ++i) {
        emitters.push_back(std::make_unique<ParticleEmitter>());
        ParticleEmitter& e = *emitters.back();
        e.setOrigin(Vec3(-250.0f + 100.0f * static_cast<float>(i), 0.0f, 0.0f, 1.0f));
        e.setLife(1.0f);
        e.setSize(10.0f);
        e.spawn(1, random);
        rebirthAll(e, 0.0f);
        system.addEmitter(e);
    }
    system.draw();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(readPixel(320 - 250 + 100 * i, 240).r, i < 5 ? 255 : 0) << "emitter " << i;
}

namespace {

// A 64 x 64 round spot like the production's particle: `peak` at the
// middle, falling to 0 at the rim and beyond (the corners are 0).
GLuint makeSpotTexture(int peak) {
    constexpr int kSide = 64;
    std::vector<std::uint8_t> texels(kSide * kSide * 4);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) / 32.0f - 1.0f;
            const float dy = (static_cast<float>(y) + 0.5f) / 32.0f - 1.0f;
            const float falloff = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            const auto v = static_cast<std::uint8_t>(std::lround(static_cast<float>(peak) * falloff));
            std::uint8_t* t = &texels[static_cast<std::size_t>(y * kSide + x) * 4];
            t[0] = t[1] = t[2] = t[3] = v;
        }
    }
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return tex;
}

// The production's trail: particles of size 20 rising one unit a step from
// the origin over a life of 4 s (up to y = 200), seen from inside it near
// its start, so that the squares close to the eye cover the whole picture,
// or from the side, where they overlap in a column.
void trailView(bool inside) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 4.0 / 3.0, 1.0, 10000.0);
    if (inside) {
        gluLookAt(3.0, 10.0, 2.0, 0.0, 200.0, 0.0, 0.0, 0.0, 1.0);
    } else {
        gluLookAt(120.0, 100.0, 40.0, 0.0, 100.0, 0.0, 0.0, 1.0, 0.0);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void growTrail(ParticleEmitter& e, int particles, gfx::Random& random) {
    e.setLife(600.0f);
    e.setSize(20.0f);
    e.spawn(particles, random);
    e.setOffset(0.0f, 1.0f, 0.0f);
    e.setDecay(150.0f);
    for (int step = 0; step <= 300; ++step) e.update(0.02f * static_cast<float>(step) + 0.001f);
}

}  // namespace

TEST_F(ParticleDraw, SkippingSaturatedPixelsDrawsTheSameBytes) {
    struct Case {
        const char* name;
        int peak;       // the texture's brightest texel
        int particles;
        bool inside;    // the eye inside the trail, or beside it
        bool depthTest; // a state under which a saturated pixel may still change
        int x, y, w, h; // the viewport: the picture's place in the drawable
        bool closes;    // whether some tiles saturate before the last particle
    };
    const Case cases[] = {
        {"bright trail: most of the picture saturates", 255, 800, true, false, 0, 0, 640, 480, true},
        {"bright trail from the side, between bars", 255, 800, false, false, 37, 21, 500, 375, true},
        {"dim trail: looks at the picture, nothing saturates", 1, 100, true, false, 0, 0, 640, 480, false},
        {"depth test on: every fragment drawn", 255, 800, true, true, 0, 0, 640, 480, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gfx::Random random;
        ParticleEmitter e;
        growTrail(e, c.particles, random);
        const GLuint tex = makeSpotTexture(c.peak);

        std::vector<std::uint8_t> pictures[2];
        GLfloat colours[2][4] = {};  // the current colour each draw leaves for what follows
        gfx::SaturationSkippingDraw skipping;
        for (int skip = 0; skip < 2; ++skip) {
            testsupport::resetGlState();
            trailView(c.inside);
            glClearColor(0.1f, 0.2f, 0.3f, 0.4f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glViewport(c.x, c.y, c.w, c.h);
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, tex);
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
            if (c.depthTest) glEnable(GL_DEPTH_TEST);
            if (skip) {
                // State the draw changes and must put back.
                glScissor(1, 2, 3, 4);
                glPixelStorei(GL_PACK_ALIGNMENT, 8);
                glReadBuffer(GL_FRONT);
                skipping.draw(e);
                EXPECT_FALSE(testsupport::isEnabled(GL_SCISSOR_TEST));
                GLint box[4] = {};
                glGetIntegerv(GL_SCISSOR_BOX, box);
                EXPECT_EQ((std::vector<GLint>(box, box + 4)), (std::vector<GLint>{1, 2, 3, 4}));
                EXPECT_EQ(testsupport::getInteger(GL_PACK_ALIGNMENT), 8);
                EXPECT_EQ(testsupport::getInteger(GL_READ_BUFFER), GL_FRONT);
                glPixelStorei(GL_PACK_ALIGNMENT, 4);
                glReadBuffer(GL_BACK);
            } else {
                e.draw();
            }
            glGetFloatv(GL_CURRENT_COLOR, colours[skip]);
            EXPECT_EQ(testsupport::drainGlErrors(), 0u);
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_BLEND);
            glDisable(GL_TEXTURE_2D);
            pictures[skip] = testsupport::readPixels(0, 0, 640, 480);
        }
        glDeleteTextures(1, &tex);

        std::size_t differing = 0;
        for (std::size_t i = 0; i < pictures[0].size(); ++i) differing += pictures[0][i] != pictures[1][i];
        EXPECT_EQ(differing, 0u);
        EXPECT_EQ((std::vector<GLfloat>(colours[0], colours[0] + 4)), (std::vector<GLfloat>(colours[1], colours[1] + 4)));
        const gfx::SaturationSkippingDraw::Report& report = skipping.lastDraw();
        EXPECT_EQ(report.looks > 0, !c.depthTest);
        EXPECT_EQ(report.openPixels < static_cast<long long>(c.w) * c.h, c.closes);
    }
}
