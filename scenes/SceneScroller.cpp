#include "scenes/SceneScroller.h"

#include "gfx/AssetSource.h"
#include "gfx/Tga.h"
#include "platform/Gl.h"
#include "render/DrawContext.h"
#include "render/RunState.h"
#include "scenes/FlatPass.h"


namespace scenes {
namespace {

constexpr float kOverlayWidth = 640.0f;
constexpr float kOverlayHeight = 480.0f;

}  // namespace

SceneScroller::Shared& SceneScroller::shared() const { return context().runState().shared<Shared>(); }
float SceneScroller::brightness() const { return shared().brightness; }
float SceneScroller::lastStepTime() const { return shared().lastStepTime; }

SceneScroller::~SceneScroller() { gfx::releaseTexture(image_); }

void SceneScroller::init() {
    context().assets().loadTga(image_, kImageName);  // a missing image leaves an empty quad
    initEffects();
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
}

void SceneScroller::step(float t) {
    Shared& values = shared();
    // The trigger comes before the fading step, so a frame with an active
    // event that also takes a step shows 0.95. A scroller without effects has
    // no trigger and only fades.
    if (cueActive(0, t)) values.brightness = 1.0f;
    // At most one fading step per motion step, however long the gap since
    // the last one.
    // The last step of a fade leaves a value a hair below 0, which ends it.
    // The difference is taken in double; its precision is free: for two
    // times near the interval apart a float difference is exact too, so the
    // answer would be the same.
    if (static_cast<double>(t) - static_cast<double>(values.lastStepTime) > kFadeInterval) {
        values.lastStepTime = t;
        if (values.brightness > 0.0f) values.brightness -= kFadeStep;
    }
}

void SceneScroller::draw(float t) {
    const Shared& values = shared();
    const FlatPass flat(context(), kOverlayWidth, kOverlayHeight);
    glBindTexture(GL_TEXTURE_2D, image_.textureName);
    glNormal3f(0.0f, 0.0f, 1.0f);
    // The start time is a double constant, so the position is a double (its
    // precision is free and stays so).
    glTranslated(kRightEdge - (static_cast<double>(t) - kStartTime) * kSpeed, kBottom, 0.0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);  // additive: alpha 0 adds nothing
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    // The axes go through the image's lower-left corner, textured and blended
    // like the image.
    context().drawAxes();

    const float w = static_cast<float>(image_.width);
    const float h = static_cast<float>(image_.height);
    glColor4f(1.0f, 1.0f, 1.0f, values.brightness);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, kDepth);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(w, 0.0f, kDepth);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(w, h, kDepth);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(0.0f, h, kDepth);
    glEnd();

    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

}  // namespace scenes
