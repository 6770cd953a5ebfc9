/*
 * Places a 4:3 picture in a drawable and converts authored picture pixels to window pixels. fit or
 * placed fixes the rectangle, and the conversions then scale by its height over 480. Rendering
 * runs between beginFrame, which sets the viewport and lifts the scissor, and endFrame, which
 * blackens whatever lies outside the picture. scaledTextureSize works apart from the class, on a
 * scale given to it.
 */
#include "gfx/Picture.h"

#include "platform/Gl.h"

#include <algorithm>
#include <cmath>

namespace gfx {

namespace {
constexpr int kBlockWide = 4;  // the picture grows in whole 4 x 3 blocks
constexpr int kBlockHigh = 3;
constexpr double kThinnestLine = 1.0;  // pixels: the GL draws no line or point thinner
}  // namespace

Picture Picture::fit(int drawableWidth, int drawableHeight) {
    const int w = std::max(drawableWidth, 0);
    const int h = std::max(drawableHeight, 0);
    // The tighter direction decides: 1920 x 1200 allows 480 blocks across but 400 up, giving a
    // 1600 x 1200 picture at x = 160, y = 0.
    const int blocks = std::min(w / kBlockWide, h / kBlockHigh);
    Picture p;
    p.drawableWidth_ = w;
    p.drawableHeight_ = h;
    p.width_ = blocks * kBlockWide;
    p.height_ = blocks * kBlockHigh;
    p.x_ = (w - p.width_) / 2;
    p.y_ = (h - p.height_) / 2;
    return p;
}

Picture Picture::placed(int x, int y, int width, int drawableWidth, int drawableHeight) {
    const int blocks = std::max(width, 0) / kBlockWide;
    Picture p;
    p.drawableWidth_ = std::max(drawableWidth, 0);
    p.drawableHeight_ = std::max(drawableHeight, 0);
    p.width_ = blocks * kBlockWide;
    p.height_ = blocks * kBlockHigh;
    // The corner is taken as given, so the picture may reach past the drawable; endFrame skips the
    // bars that then have no area.
    p.x_ = x;
    p.y_ = y;
    return p;
}

bool Picture::hasBars() const {
    return x_ != 0 || y_ != 0 || width_ != drawableWidth_ || height_ != drawableHeight_;
}

int Picture::toPixels(double units) const {
    // Halves round away from zero: 5 units at height 720 are 7.5 pixels and become 8.
    return static_cast<int>(std::lround(units * height_ / kUnitsHigh));
}

std::uint32_t Picture::toPixelCount(std::uint32_t units) const {
    if (isUnscaled()) return units;
    const double pixels = std::round(static_cast<double>(units) * height_ / kUnitsHigh);
    // The limit is tested before the cast because converting a double beyond the 32-bit range is
    // undefined. At scale 2, a count of 3000000000 saturates.
    return pixels >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(pixels);
}

void Picture::viewport(int x, int y, int w, int h) const {
    const int left = x_ + toPixels(x);
    const int bottom = y_ + toPixels(y);
    // Edges are rounded rather than widths, so adjoining regions share an edge. At height 720, x =
    // 5 with w = 5 spans 8 to 15, where a width rounded by itself would be 8 and overlap the next
    // region. The sum is made in double so that it can't overflow int.
    const int right = x_ + toPixels(static_cast<double>(x) + w);
    const int top = y_ + toPixels(static_cast<double>(y) + h);
    glViewport(left, bottom, std::max(right - left, 0), std::max(top - bottom, 0));
}

void Picture::viewportWhole() const { glViewport(x_, y_, width_, height_); }

// At height 960 a width of 0.5 counts as 1 and gives 2; at height 480 it is passed on as 0.5.
float Picture::lineWidth(float units) const {
    // Exactly the width asked for at scale 1.
    if (isUnscaled()) return units;
    // A thinner line is drawn one pixel wide: that is its width in the
    // authored picture, and what grows with the scale.
    return static_cast<float>(std::max(static_cast<double>(units), kThinnestLine) * scale());
}

int Picture::stippleFactor(int units) const {
    constexpr int kMaxStippleFactor = 256;
    // The lower bound matters for small pictures: 1 unit at height 120 rounds to 0 and is raised
    // to 1.
    return std::clamp(toPixels(units), 1, kMaxStippleFactor);
}

void Picture::copyToTexture(int w, int h) const {
    // Window pixels, not picture units: the caller scales w and h beforehand. A negative size
    // copies nothing.
    const GLsizei cw = std::clamp(w, 0, width_);
    const GLsizei ch = std::clamp(h, 0, height_);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x_, y_, cw, ch);
}

void Picture::beginFrame() const {
    viewportWhole();
    glDisable(GL_SCISSOR_TEST);
}

void Picture::endFrame() const {
    if (!hasBars()) return;
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    GLint scissor[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    // Read before the test is enabled below, so the last line can restore the caller's setting.
    const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
    glEnable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    struct Box {
        int x, y, w, h;
    };
    // The side bars take the full height and the other two just the picture's width, so the boxes
    // don't overlap. For a 1600 x 1200 picture centred in 1920 x 1200, the sides are 160 wide and
    // the other two have height 0.
    const Box bars[] = {
        {0, 0, x_, drawableHeight_},                                                // left
        {x_ + width_, 0, drawableWidth_ - x_ - width_, drawableHeight_},           // right
        {x_, 0, width_, y_},                                                        // below
        {x_, y_ + height_, width_, drawableHeight_ - y_ - height_},                 // above
    };
    for (const Box& b : bars) {
        if (b.w <= 0 || b.h <= 0) continue;
        glScissor(b.x, b.y, b.w, b.h);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    if (!scissored) glDisable(GL_SCISSOR_TEST);
}

std::uint32_t scaledTextureSize(std::uint32_t requested, std::uint32_t unscaledSize, double scale,
                                std::uint32_t maxTextureSize, bool anySize) {
    // The second test also catches NaN and scales below 1, so a small picture keeps the unscaled
    // size.
    if (scale == 1.0 || !(scale > 1.0)) return unscaledSize;
    if (anySize) {
        if (maxTextureSize <= unscaledSize) return unscaledSize;
        const double size = std::ceil(static_cast<double>(unscaledSize) * scale);
        // Compared as doubles before the cast, so an oversized result is capped instead of
        // overflowing. 512 at scale 2.25 gives 1152.
        return size >= static_cast<double>(maxTextureSize) ? maxTextureSize : static_cast<std::uint32_t>(size);
    }
    // A request larger than the unscaled texture counts as that texture's size. Requesting 300 of
    // 512 at scale 1.5 needs 450, so 512 stays; requesting 400 needs 600 and doubles to 1024 if
    // the maximum allows. Testing against half the maximum keeps a doubling from passing it.
    const double region = std::ceil(static_cast<double>(std::min(requested, unscaledSize)) * scale);
    std::uint32_t size = unscaledSize;
    while (static_cast<double>(size) < region && size <= maxTextureSize / 2) size *= 2;
    return size;
}

}  // namespace gfx
