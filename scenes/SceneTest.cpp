#include "scenes/SceneTest.h"

#include "gfx/AseLineReader.h"
#include "gfx/AssetSource.h"
#include "gfx/Camera.h"
#include "gfx/TexturedCube.h"
#include "platform/Gl.h"
#include "platform/Platform.h"
#include "render/DrawContext.h"
#include "render/RenderTextureTable.h"
#include "render/RunState.h"


namespace scenes {
namespace {

constexpr float kEye[3] = {100.0f, 100.0f, 0.0f};
constexpr float kTarget[3] = {0.1f, 0.1f, 0.1f};
constexpr float kFov = 60.0f;
constexpr float kNear = 1.0f;
constexpr float kFar = 10000.0f;
constexpr float kStripColour[3] = {1.0f, 0.2f, 0.6f};
constexpr int kCubeTextureId = 0;
constexpr float kCubeHalfSize = 1.0f;
}  // namespace

bool SceneTest::anyRendered() const { return context().runState().shared<Shared>().anyRendered; }

void SceneTest::init() {
    model_.loadScene(context().assets().readText(kModelName));  // a missing file leaves the model empty
    initEffects();
}

void SceneTest::draw(float t) {
    bool& rendered = context().runState().shared<Shared>().anyRendered;
    if (!rendered) {
        rendered = true;
        platform::debugPrintf("starting scene on %f second\n", static_cast<double>(t));
    }

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_DEPTH_BUFFER_BIT);
    renderActiveEffects(t);

    gfx::Camera camera;
    camera.setPosition(kEye[0], kEye[1], kEye[2]);
    camera.setFov(kFov);
    camera.setTarget(kTarget[0], kTarget[1], kTarget[2]);
    camera.setNearFar(kNear, kFar);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    camera.apply();

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The angle 40 x t in double; its precision is free and stays so.
    glRotated(kSpinDegreesPerSecond * static_cast<double>(t), 1.0, 1.0, 1.0);

    // The cube and the strip draw with whatever depth, lighting and blending
    // state the frame already had. Without a render texture 0 the default
    // texture (name 0) is bound, which leaves the cube in its plain colour.
    glEnable(GL_TEXTURE_2D);
    const gfx::TgaTexture* frame = context().renderTextures().findRenderTexture(kCubeTextureId);
    glBindTexture(GL_TEXTURE_2D, frame != nullptr ? frame->textureName : 0);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    gfx::sendTexturedCube(GL_QUADS, kCubeHalfSize, true);
    glDisable(GL_TEXTURE_2D);

    glColor3f(kStripColour[0], kStripColour[1], kStripColour[2]);
    gfx::sendTexturedCube(GL_LINE_STRIP, kCubeHalfSize, false);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    model_.draw();  // lit under the spin; switches lighting off again
    glDisable(GL_DEPTH_TEST);

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    // Left on purpose: the projection matrix stays the current matrix mode.
}

}  // namespace scenes
