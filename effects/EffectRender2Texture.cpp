#include "effects/EffectRender2Texture.h"

#include "effects/EffectParameters.h"
#include "gfx/Picture.h"
#include "gfx/TgaTexture.h"
#include "platform/Gl.h"
#include "render/DrawContext.h"
#include "render/RenderTextureTable.h"
#include "render/RunState.h"

#include <algorithm>

namespace effects {

namespace {
constexpr std::uint32_t kSmallTextureWidth = 512;
constexpr std::uint32_t kLargeTextureWidth = 1024;
constexpr std::uint32_t kSmallTextureHeight = 256;
constexpr std::uint32_t kMediumTextureHeight = 512;
constexpr std::uint32_t kLargeTextureHeight = 1024;
constexpr const char* kCopyErrorWhere = "EffectRender2Texture-glCopyTexSubImage2D";
}  // namespace

std::uint32_t EffectRender2Texture::textureWidthFor(std::uint32_t requested, std::uint32_t maxTextureSize) {
    if (requested < kSmallTextureWidth) return kSmallTextureWidth;
    if (requested < kLargeTextureWidth) return kLargeTextureWidth;
    // 1024 or more: the next power of two that holds the whole width, so the
    // copy keeps every column asked for, as far as the GL allows. A width
    // beyond the GL's largest texture gets that largest size and its copy is
    // cut to it (see render).
    std::uint32_t size = kLargeTextureWidth;
    while (size < requested && size <= maxTextureSize / 2) size *= 2;
    return size;
}

std::uint32_t EffectRender2Texture::textureHeightFor(std::uint32_t requested) {
    if (requested < kSmallTextureHeight) return kSmallTextureHeight;
    if (requested < kMediumTextureHeight) return kMediumTextureHeight;
    return kLargeTextureHeight;
}

void EffectRender2Texture::init() {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    const std::uint32_t maxTextureSize = maxSize > 0 ? static_cast<std::uint32_t>(maxSize) : 0;
    // The sizes above are those at scale 1; the table scales them with the picture.
    texture_ = context().renderTextures().createRenderTexture(textureWidthFor(width_, maxTextureSize),
                                                             textureHeightFor(height_), id_, width_, height_);
}

void EffectRender2Texture::render(float) {
    // No texture (full table, or a size the GL refused): nothing to copy into.
    if (texture_ == nullptr) return;
    // The copy is the trail's memory of earlier frames: it keeps to the
    // motion's steps, not to the frame rate. A frame that took no step (one
    // of several drawn within a 60 Hz step) leaves the copy of the frame that
    // took it, so later frames fade it as a 60 fps run fades its own.
    if (context().runState().frameSteps() == 0) return;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture_->textureName);
    // The region is in picture pixels. The copy never reaches past the
    // texture: a texture shared with an earlier effect of the same id, or one
    // capped at the GL's largest size, may be smaller than the region asked
    // for; its lower-left part is copied. Nor past the picture.
    const gfx::Picture& picture = context().picture();
    const std::uint32_t copyWidth = std::min(picture.toPixelCount(width_), texture_->width);
    const std::uint32_t copyHeight = std::min(picture.toPixelCount(height_), texture_->height);
    picture.copyToTexture(static_cast<int>(copyWidth), static_cast<int>(copyHeight));
    context().checkGlError(kCopyErrorWhere);
    // Texturing stays enabled with this texture bound.
}

int EffectRender2Texture::setParameter(const char* param, const char* component, float value) {
    switch (componentIndex(kTextureParameter, param, component)) {
        case kTextureId: id_ = truncateToInt(value); break;
        case kTextureWidth: width_ = static_cast<std::uint32_t>(truncateToInt(value)); break;
        case kTextureHeight: height_ = static_cast<std::uint32_t>(truncateToInt(value)); break;
        default: break;
    }
    return 0;
}

}  // namespace effects
