// ScenePlano::init: the emitter, the copy positions, the order of the loads,
// the effects' init and the hints, and missing assets.
#include "PlanoFixture.h"

#include "gfx/Random.h"
#include "platform/Gl.h"

#include <algorithm>
#include <vector>

namespace planotest {
namespace {

using scenes::ScenePlano;
using testsupport::getInteger;

TEST_F(PlanoTest, InitConfiguresOneEmitterOf800ParticlesAtTheCorridorStart) {
    auto scene = makeReadyScene();

    ASSERT_EQ(scene->particleSystem().emitterCount(), 1);
    // Compares addresses, so the particle system has to hold the scene's own emitter, not a second
    // one with equal settings.
    EXPECT_EQ(scene->particleSystem().emitter(0), &scene->emitter());
    const gfx::ParticleEmitter& emitter = scene->emitter();
    ASSERT_EQ(emitter.particleCount(), 800);
    // The range checks alone would pass if all 800 lives were 600. This flag needs at least one
    // life under 300, which staggered draws over 0 to 600 give and a constant full life does not.
    bool someLifeBelowHalf = false;
    for (int i = 0; i < emitter.particleCount(); ++i) {
        const gfx::Particle& p = emitter.particle(i);
        EXPECT_EQ(p.size, 20.0f) << i;
        EXPECT_GE(p.life, 0.0f) << i;
        EXPECT_LE(p.life, 600.0f) << i;
        someLifeBelowHalf = someLifeBelowHalf || p.life < 300.0f;
        // Spawned before setOffset: the first positions carry no offset.
        EXPECT_EQ(p.x, -400.0f) << i;
        EXPECT_EQ(p.y, 0.0f) << i;
        EXPECT_EQ(p.z, 0.0f) << i;
    }
    EXPECT_TRUE(someLifeBelowHalf) << "lives are staggered by random draws";
    EXPECT_EQ(emitter.life(), 600.0f);
    EXPECT_EQ(emitter.decay(), 150.0f);
    // The offset is in place once init returns, although the particles checked above still stand
    // at y 0.
    EXPECT_EQ(emitter.offset().y, 1.0f);
    const gfx::Vec3 position = scene->emitterPosition();
    EXPECT_EQ(position.x, -400.0f);
    EXPECT_EQ(position.y, 0.0f);
    EXPECT_EQ(position.z, 0.0f);
    EXPECT_EQ(emitter.origin().x, -400.0f);
}

TEST_F(PlanoTest, CopiesTakeSixDrawsEachInsideTheCorridorBox) {
    // The first six values of the sequence, drawn the same way the scene does.
    gfx::Random sequence;
    // The scene has to take its first six numbers for copy 0, from the same starting state as a
    // new Random. A draw added to init ahead of the copies, such as one for the particles, would
    // shift these values and fail the test.
    float r[6];
    for (float& v : r) v = sequence.next();

    auto scene = makeReadyScene();
    ASSERT_EQ(scene->copyCount(), 200u);
    const ScenePlano::CopyPosition& first = scene->copyPosition(0);
    // Each coordinate is the difference of two scaled draws, so it can fall on either side of
    // zero. With r[0] = 0.75 and r[1] = 0.25, x is 300 - 100 = 200. The order of the draws
    // matters: x takes the first pair, y the second and z the third.
    EXPECT_FLOAT_EQ(first.x, 400.0f * r[0] - 400.0f * r[1]);
    EXPECT_FLOAT_EQ(first.y, 20.0f * r[2] - 20.0f * r[3]);
    EXPECT_FLOAT_EQ(first.z, 20.0f * r[4] - 20.0f * r[5]);

    // Both start at 0 and so measure how far the copies reach to either side of the centre. The
    // box checks would also pass with all copies bunched at the origin; the two limits after the
    // loop rule that out.
    float minX = 0, maxX = 0;
    for (unsigned i = 0; i < scene->copyCount(); ++i) {
        const ScenePlano::CopyPosition& c = scene->copyPosition(i);
        EXPECT_GE(c.x, -400.0f) << i;
        EXPECT_LE(c.x, 400.0f) << i;
        EXPECT_GE(c.y, -20.0f) << i;
        EXPECT_LE(c.y, 20.0f) << i;
        EXPECT_GE(c.z, -20.0f) << i;
        EXPECT_LE(c.z, 20.0f) << i;
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
    }
    EXPECT_LT(minX, -100.0f);
    EXPECT_GT(maxX, 100.0f);
}

TEST_F(PlanoTest, InitLoadsEveryTextureAndPathAndSetsTheHints) {
    auto scene = makeReadyScene();
    std::vector<unsigned> names;
    // The index is cast straight to Texture, so the enumerators have to run from 0 to
    // kTextureCount - 1 without gaps.
    for (int i = 0; i < ScenePlano::kTextureCount; ++i) {
        const gfx::TgaTexture& texture = scene->texture(static_cast<Texture>(i));
        EXPECT_NE(texture.textureName, 0u) << ScenePlano::textureFileName(static_cast<Texture>(i));
        EXPECT_EQ(texture.width, 4u);
        // Collected in enum order, so the rising check below also ties the load order to the order
        // of the enumerators. It relies on the driver handing out increasing names; GL itself
        // promises only names that are not in use.
        names.push_back(texture.textureName);
    }
    // Texture names are made in load order.
    for (std::size_t i = 1; i < names.size(); ++i) EXPECT_GT(names[i], names[i - 1]);
    // These counts come from the loaded path files: without assets, cameraPathA has 0 points.
    // Change them together with the files the fixture writes.
    EXPECT_EQ(scene->cameraPathA().getPointCount(), 5);
    EXPECT_EQ(scene->cameraPathB().getPointCount(), 3);
    EXPECT_EQ(scene->lookPath().getPointCount(), 2);
    ASSERT_EQ(scene->objectScene().getObjectCount(), 1);
    EXPECT_FALSE(scene->objectScene().getObject(0)->getLineMode());
    // GL starts with GL_DONT_CARE for this hint, so GL_NICEST shows that init has set it.
    EXPECT_EQ(getInteger(GL_LINE_SMOOTH_HINT), GL_NICEST);
    EXPECT_EQ(getInteger(GL_POLYGON_SMOOTH_HINT), GL_NICEST);
}

TEST_F(PlanoTest, MissingTraceTextureDoesNotStopTheLaterLoads) {
    // The argument names the file to leave out; the other assets are written. The scene is then
    // made without init, so that the test runs the load itself.
    writeAssets({"trace.tga"});
    auto scene = makeScene();
    scene->init();
    // The failed record stays zero: render binds texture 0 for it.
    EXPECT_EQ(scene->texture(Texture::Trace).textureName, 0u);
    // An init that gave up at the first failed load would leave these three names at 0 and the
    // paths below without points.
    for (Texture later : {Texture::SecondNurom, Texture::Morun, Texture::Year}) {
        EXPECT_NE(scene->texture(later).textureName, 0u) << ScenePlano::textureFileName(later);
    }
    EXPECT_EQ(scene->cameraPathA().getPointCount(), 5);
    EXPECT_EQ(scene->cameraPathB().getPointCount(), 3);
    EXPECT_EQ(scene->lookPath().getPointCount(), 2);
}

// Records what the scene has done by the time the effect's init runs.
class ProbeEffect : public effects::EffectTest {
public:
    // Takes a reference to the caller's pointer, not its value, because the probes are built
    // before the scene exists. The pointer may still be null here; it has to be set before init
    // runs, and the variable has to outlive the probe.
    explicit ProbeEffect(const ScenePlano*& scene) : scene_(scene) {}
    void init() override {
        ++initCalls;
        yearLoaded = scene_->texture(Texture::Year).textureName != 0;
        lookPathLoaded = scene_->lookPath().getPointCount() > 0;
        // Reads the live GL state in the middle of the scene's init. The value is kept for the
        // test to check, since the hint has changed by the time init returns.
        lineHintAtInit = testsupport::getInteger(GL_LINE_SMOOTH_HINT);
    }
    int initCalls = 0;
    bool yearLoaded = false;
    bool lookPathLoaded = false;
    int lineHintAtInit = 0;

private:
    const ScenePlano*& scene_;
};

TEST_F(PlanoTest, EffectsInitAfterEveryLoadAndBeforeTheHints) {
    writeAssets();
    const ScenePlano* seen = nullptr;
    // Declared before the scene, so they are destroyed after it and the scene does not outlast the
    // effects whose addresses it was given.
    ProbeEffect first(seen), second(seen);
    ScenePlano scene;
    scene.setContext(*demo);
    // Has to come before scene.init(), which calls the probes' init, where this pointer is
    // dereferenced.
    seen = &scene;
    scene.setEffectCapacity(2);
    scene.addEffect(&first);
    scene.addEffect(&second);
    scene.init();
    for (const ProbeEffect* probe : {&first, &second}) {
        EXPECT_EQ(probe->initCalls, 1);
        EXPECT_TRUE(probe->yearLoaded);
        EXPECT_TRUE(probe->lookPathLoaded);
        // Still GL's initial value, so the hints had not been set when the effects' init ran.
        // Moving the hints ahead of the effects would give GL_NICEST here.
        EXPECT_EQ(probe->lineHintAtInit, GL_DONT_CARE);
    }
    EXPECT_EQ(getInteger(GL_LINE_SMOOTH_HINT), GL_NICEST);
}

TEST_F(PlanoTest, WithoutAnyAssetInitLeavesEmptyMembersAndTheCopiesAreSkipped) {
    auto scene = makeScene();
    constexpr std::uint32_t kStart = 7;
    // Set after the scene is made and right before init, so the state read afterwards counts the
    // draws of init alone.
    random().setState(kStart);
    scene->init();
    EXPECT_EQ(scene->objectScene().getObjectCount(), 0);
    EXPECT_EQ(scene->cameraPathA().getPointCount(), 0);
    for (int i = 0; i < ScenePlano::kTextureCount; ++i) {
        EXPECT_EQ(scene->texture(static_cast<Texture>(i)).textureName, 0u);
    }
    // The copies and the particles still take their numbers: 200 x 6, then 800.
    const std::uint32_t afterInit = random().state();
    gfx::Random sequence;
    sequence.setState(kStart);
    // Replays 1200 + 800 = 2000 draws from the same start. Comparing states checks how many
    // numbers init took, not what they were used for.
    for (int i = 0; i < 200 * 6 + 800; ++i) sequence.next();
    EXPECT_EQ(afterInit, sequence.state());

    // A copy that wraps would draw four numbers; without an object the copies
    // neither move nor draw, and nothing else fails.
    random().setState(afterInit);
    const float x0 = scene->copyPosition(0).x;
    // Runs 200 frames, from time 10 to 10 + 0.03 x 199 = 15.97.
    for (int k = 0; k < 200; ++k) frame(*scene, 10.0f + 0.03f * static_cast<float>(k));
    EXPECT_EQ(scene->copyPosition(0).x, x0);
    // The position above watches copy 0 alone. The unchanged state speaks for all 200, since a
    // wrap of any copy would have drawn numbers.
    EXPECT_EQ(random().state(), afterInit);
    EXPECT_EQ(testsupport::drainGlErrors(), 0u);
}

}  // namespace
}  // namespace planotest
