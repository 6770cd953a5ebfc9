#include "effects/EffectMotionBlur.h"

#include "gfx/TgaTexture.h"
#include "platform/Gl.h"
#include "timeline/Demo.h"

namespace effects {

namespace {
constexpr float kQuadDepth = -0.0121f;

// Fixed by the first motion blur that draws in the run, shared by all: its
// region and its texture. The texture extent of the quad follows that
// texture's size at the picture's current scale.
struct SharedValues {
    bool fixed = false;
    float width = 0.0f;   // region of the first blur, picture pixels
    float height = 0.0f;
    std::int32_t textureId = 0;  // looked up in the Demo's table when drawing
    float hx = 0.0f;  // half size of the quad in overlay units
    float hy = 0.0f;
};
SharedValues gShared;
}  // namespace

void EffectMotionBlur::resetSharedValues() { gShared = SharedValues{}; }

void EffectMotionBlur::init() {
    if (theDemo == nullptr) return;
    texture_ = theDemo->renderTextures().findRenderTexture(params_.id);
}

void EffectMotionBlur::render(float) {
    // No texture for the id: nothing is drawn rather than a stray texture.
    // A region of size 0 draws nothing either; its overlay box would be empty
    // and only raise a GL error. Neither fixes the shared values.
    if (texture_ == nullptr || theDemo == nullptr) return;
    if (params_.width == 0 || params_.height == 0) return;

    const float width = static_cast<float>(params_.width);
    const float height = static_cast<float>(params_.height);
    theDemo->pushOverlay(width, height);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture_->textureName);
    glEnable(GL_BLEND);
    glBlendFunc(static_cast<GLenum>(params_.srcBlend), static_cast<GLenum>(params_.dstBlend));
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    if (!gShared.fixed) {
        gShared.width = width;
        gShared.height = height;
        gShared.textureId = texture_->id;
        gShared.hx = width * 0.5f;
        gShared.hy = height * 0.5f;
        gShared.fixed = true;
    }
    const SharedValues& k = gShared;
    // The copied region covers width x scale texels (exactly width at scale 1).
    const gfx::TgaTexture* first = theDemo->renderTextures().findRenderTexture(k.textureId);
    if (first == nullptr) first = texture_;
    const float scale = static_cast<float>(theDemo->picture().scale());
    const float s = k.width * scale / static_cast<float>(first->width);
    const float v = k.height * scale / static_cast<float>(first->height);

    glColor4f(params_.red, params_.green, params_.blue, params_.alpha);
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
    theDemo->popOverlay();
    // Texturing stays enabled with this texture bound.
}

int EffectMotionBlur::setParameter(const char* param, const char* component, float value) {
    params_.set(param, component, value);
    return 0;
}

}  // namespace effects
