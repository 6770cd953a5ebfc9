/*
 * Builds what each scene test runs on: a temporary data folder, a 640 x 480 timeline and three cue
 * effects tied to the event lists. Asset files have to be in the folder before a scene's init for
 * it to find them, so makeReadyScene writes them first, while tests of missing files call
 * writeAssets and makeScene themselves and then init. Frames drawn afterwards share the timeline's
 * state, so their order within a test matters.
 */
#include "PlanoFixture.h"

#include "platform/Gl.h"
#include "platform/Platform.h"
#include "platform/System.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace planotest {

namespace fs = std::filesystem;

namespace {

struct AseCopy {
    const char* fixture;
    const char* name;
};
const AseCopy kAseFiles[] = {
    {"plano/object.ase", "d_paralel.ASE"},
    {"plano/camera_a.ase", "9cranes_campath01_v2.ASE"},
    {"plano/camera_b.ase", "9cranes_pathcirculo.ASE"},
    {"plano/look.ase", "9cranes_campathlook01.ASE"},
};

bool isMissing(const char* name, std::initializer_list<const char*> missing) {
    for (const char* m : missing) {
        if (std::strcmp(m, name) == 0) return true;
    }
    return false;
}

}  // namespace

Colour textureColour(Texture which) {
    switch (which) {
    case Texture::Particle: return {0, 0, 0};
    case Texture::Light: return {0, 0, 0};
    case Texture::Layer0: return {255, 0, 0};
    case Texture::Year: return {255, 255, 255};
    // Gives each remaining texture its own colour from its enum value: 3 becomes {48, 176, 64}.
    default: {
        const int i = static_cast<int>(which);
        return {static_cast<std::uint8_t>(16 * i), static_cast<std::uint8_t>(200 - 8 * i), 64};
    }
    }
}

void writeTga(const std::string& path, Colour colour, int width, int height) {
    // The third byte, 2, marks uncompressed true-colour; width and height follow low byte first,
    // so 4 is written as 4, 0.
    std::vector<std::uint8_t> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    bytes.push_back(static_cast<std::uint8_t>(width & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(width >> 8));
    bytes.push_back(static_cast<std::uint8_t>(height & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(height >> 8));
    bytes.push_back(24);
    bytes.push_back(0);
    for (int i = 0; i < width * height; ++i) {
        // TGA stores pixels blue first.
        bytes.push_back(colour.b);
        bytes.push_back(colour.g);
        bytes.push_back(colour.r);
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool near(const testsupport::Rgba& a, const testsupport::Rgba& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

void PlanoTest::SetUp() {
    GlTest::SetUp();
    dataDir_ = platform::makeTempDir("plano-");
    ASSERT_FALSE(dataDir_.empty());
    demo = std::make_unique<timeline::Demo>(640, 480);
    demo->setAssets(dataDir_, nullptr);
    glHint(GL_LINE_SMOOTH_HINT, GL_DONT_CARE);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_DONT_CARE);
    // The effects hold pointers to the lists, so events a test adds later still reach them.
    for (int i = 0; i < 3; ++i) cueEffects[i].setEventList(&cueLists[i]);
}

void PlanoTest::TearDown() {
    // With an error code, a failed removal does not throw out of the teardown.
    std::error_code ignored;
    fs::remove_all(dataDir_, ignored);
    // Frames that draw lines leave the width at 0.25; this restores GL's default.
    glLineWidth(1.0f);
    GlTest::TearDown();
}

void PlanoTest::writeAssets(std::initializer_list<const char*> missing) {
    for (int i = 0; i < scenes::ScenePlano::kTextureCount; ++i) {
        const auto which = static_cast<Texture>(i);
        const char* name = scenes::ScenePlano::textureFileName(which);
        if (!isMissing(name, missing)) writeTga(dataFile(name), textureColour(which));
    }
    for (const AseCopy& copy : kAseFiles) {
        // copy_file fails on an existing target, so call writeAssets once per test, and not after
        // makeReadyScene.
        if (!isMissing(copy.name, missing)) fs::copy_file(testsupport::fixturePath(copy.fixture), dataFile(copy.name));
    }
}

std::unique_ptr<scenes::ScenePlano> PlanoTest::makeScene(int cueCount) {
    auto scene = std::make_unique<scenes::ScenePlano>();
    scene->setContext(*demo);
    scene->setEffectCapacity(cueCount);
    // Position decides the cue: with cueCount 1 the scene holds cue A alone. The effects belong to
    // the fixture, which must outlive the scene.
    for (int i = 0; i < cueCount; ++i) scene->addEffect(&cueEffects[i]);
    return scene;
}

std::unique_ptr<scenes::ScenePlano> PlanoTest::makeReadyScene(int cueCount) {
    writeAssets();
    auto scene = makeScene(cueCount);
    random().setState(gfx::Random::kStartState);
    scene->init();
    return scene;
}

void PlanoTest::frame(scenes::ScenePlano& scene, float t) {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene.render(t);
}

}  // namespace planotest
