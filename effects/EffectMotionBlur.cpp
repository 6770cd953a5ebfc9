#include "effects/EffectMotionBlur.h"

#include "gfx/Picture.h"
#include "gfx/TgaTexture.h"
#include "platform/Gl.h"
#include "render/DrawContext.h"
#include "render/RenderTextureTable.h"
#include "render/RunState.h"

namespace effects {

namespace {
constexpr float kQuadDepth = -0.0121f;

// The copy's weight in a frame that took `steps` motion steps. A 60 fps run
// blends the copy of the frame before in every frame, so an earlier picture
// keeps alpha^n of itself after n frames; a frame that stands for n steps
// gives it alpha^n at once (a float product, the same on every system), and
// a frame within a step keeps alpha (its copy is the stepped frame's, see
// EffectRender2Texture). The trail then fades with t, not with the frame
// rate. The weight needs no extra drawing: a frame of several steps draws
// at most one missing grid frame for the copy (timeline::Demo::render),
// not all of them, which a slow run has no time for.
float weightFor(float alpha, int steps) {
    float weight = alpha;
    for (int i = 1; i < steps; ++i) weight *= alpha;
    return weight;
}
}  // namespace

void EffectMotionBlur::init() {
    texture_ = context().renderTextures().findRenderTexture(params_.id);
}

void EffectMotionBlur::render(float) {
    // No texture for the id: nothing is drawn rather than a stray texture.
    // A region of size 0 draws nothing either; its overlay box would be empty
    // and only raise a GL error. Neither fixes the shared values.
    if (texture_ == nullptr) return;
    if (params_.width == 0 || params_.height == 0) return;

    const float width = static_cast<float>(params_.width);
    const float height = static_cast<float>(params_.height);
    context().pushOverlay(width, height);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture_->textureName);
    glEnable(GL_BLEND);
    glBlendFunc(static_cast<GLenum>(params_.srcBlend), static_cast<GLenum>(params_.dstBlend));
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    SharedValues& k = context().runState().shared<SharedValues>();
    if (!k.fixed) {
        k.width = width;
        k.height = height;
        k.textureId = texture_->id;
        k.hx = width * 0.5f;
        k.hy = height * 0.5f;
        k.fixed = true;
    }
    // The copied region covers width x scale texels (exactly width at scale 1).
    const gfx::TgaTexture* first = context().renderTextures().findRenderTexture(k.textureId);
    if (first == nullptr) first = texture_;
    const float scale = static_cast<float>(context().picture().scale());
    const float s = k.width * scale / static_cast<float>(first->width);
    const float v = k.height * scale / static_cast<float>(first->height);

    glColor4f(params_.colour.red, params_.colour.green, params_.colour.blue,
              weightFor(params_.colour.alpha, context().runState().frameSteps()));
    glBegin(GL_QUADS);
    glNormal3f(0.0f, 0.0f, 1.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-k.hx, -k.hy, kQuadDepth);
    glTexCoord2f(s, 0.0f);
    glVertex3f(k.hx, -k.hy, kQuadDepth);
    glTexCoord2f(s, v);
    glVertex3f(k.hx, k.hy, kQuadDepth);
    glTexCoord2f(0.0f, v);
    glVertex3f(-k.hx, k.hy, kQuadDepth);
    glEnd();

    glDisable(GL_BLEND);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    context().popOverlay();
    // Texturing stays enabled with this texture bound.
}

int EffectMotionBlur::setParameter(const char* param, const char* component, float value) {
    params_.set(param, component, value);
    return 0;
}

}  // namespace effects
