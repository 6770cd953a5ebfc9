#include "effects/EffectWeirdBlur.h"

#include "gfx/Picture.h"
#include "gfx/TgaTexture.h"
#include "platform/Gl.h"
#include "render/DrawContext.h"
#include "render/RenderTextureTable.h"

#include <algorithm>

namespace effects {

namespace {
constexpr float kBoxSize = 512.0f;           // the orthographic box of the copy passes
constexpr double kBoxNear = -1.0;
constexpr double kBoxFar = 1000.0;
constexpr std::uint32_t kCopySize = 512;     // frame region copied on each pass, picture pixels
constexpr int kFirstStep = 1;
constexpr int kLastStep = 512;               // i = 1, 2, 4, ..., 512: ten passes
constexpr int kViewportWidth = 640;          // the whole picture, whatever the window's size
constexpr int kViewportHeight = 480;

// One white strip through (0, 0), (w, 0), (w, h), (0, h), with the texture's
// corners sent before the vertices.
void drawStrip(float w, float h) {
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_LINE_STRIP);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(0.0f, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(w, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(w, h);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(0.0f, h);
    glEnd();
}
}  // namespace

void EffectWeirdBlur::init() {
    texture_ = context().renderTextures().findRenderTexture(params_.id);
}

void EffectWeirdBlur::render(float) {
    // No texture for the id: the whole pass is skipped rather than copying
    // into whatever texture happens to be bound.
    if (texture_ == nullptr) return;

    glDisable(GL_TEXTURE_2D);
    glBlendFunc(static_cast<GLenum>(params_.srcBlend), static_cast<GLenum>(params_.dstBlend));
    glBindTexture(GL_TEXTURE_2D, texture_->textureName);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, kBoxSize, 0.0, kBoxSize, kBoxNear, kBoxFar);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    // The copies never reach past the texture (a 512 x 256 one takes the
    // lower 256 rows), so they raise no GL error; nor past the picture.
    const gfx::Picture& picture = context().picture();
    const std::uint32_t copySize = picture.toPixelCount(kCopySize);
    const int copyWidth = static_cast<int>(std::min(copySize, texture_->width));
    const int copyHeight = static_cast<int>(std::min(copySize, texture_->height));
    for (int i = kFirstStep; i <= kLastStep; i *= 2) {
        picture.copyToTexture(copyWidth, copyHeight);
        const float size = static_cast<float>(i) + kBoxSize;
        drawStrip(size, size);
    }

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    picture.viewport(0, 0, kViewportWidth, kViewportHeight);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    drawStrip(kBoxSize, kBoxSize);
    context().drawAxes();

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    // The projection matrix stays the current mode, as the pass always left it.

    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, 0);
}

int EffectWeirdBlur::setParameter(const char* param, const char* component, float value) {
    params_.set(param, component, value);
    return 0;
}

}  // namespace effects
