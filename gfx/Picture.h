// The 4:3 picture inside the drawable. The production is authored in 640 x 480
// picture pixels; the picture is drawn at any size of whole 4 x 3 blocks
// (scale s = height / 480), centred in the drawable, with black bars beside
// or above and below it. Every quantity measured in window pixels goes
// through here: viewports, frame-to-texture copies, line widths and point
// sizes. Projections in picture units (overlay boxes, frustums) never see it.
#pragma once

#include <cstdint>

namespace gfx {

class Picture {
public:
    static constexpr int kUnitsWide = 640;  // the authored picture
    static constexpr int kUnitsHigh = 480;

    // A 640 x 480 picture filling a 640 x 480 drawable: scale 1, no bars.
    Picture() = default;
    // The largest picture of whole 4 x 3 blocks that fits in the drawable,
    // centred (an odd pixel of the bars goes right or above). A drawable smaller
    // than one block gives an empty picture.
    static Picture fit(int drawableWidth, int drawableHeight);
    // A picture `width` pixels wide (rounded down to whole blocks) with its
    // lower left corner at (x, y) of the drawable.
    static Picture placed(int x, int y, int width, int drawableWidth, int drawableHeight);

    int x() const { return x_; }  // lower left corner in the drawable
    int y() const { return y_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int drawableWidth() const { return drawableWidth_; }
    int drawableHeight() const { return drawableHeight_; }
    double scale() const { return static_cast<double>(height_) / kUnitsHigh; }
    bool isUnscaled() const { return height_ == kUnitsHigh; }
    bool hasBars() const;

    // A length in picture pixels as window pixels, rounded to the nearest.
    int toPixels(double units) const;
    // A count of picture pixels as window pixels (rounded, saturating).
    std::uint32_t toPixelCount(std::uint32_t units) const;
    // glViewport over the picture region x, y, w, h given in picture pixels
    // (edges rounded to window pixels).
    void viewport(int x, int y, int w, int h) const;
    void viewportWhole() const;
    // Line widths and point sizes in picture pixels for glLineWidth / glPointSize
    // (below 1 counts as the 1 pixel the GL draws at scale 1).
    float lineWidth(float units) const;
    // The repeat factor of a line stipple pattern whose bits are picture
    // pixels (whole window pixels, 1 to 256).
    int stippleFactor(int units) const;
    // Copies the picture's lower left w x h window pixels into the bound
    // texture's texel (0, 0); the region is cut at the picture's edges, and
    // texels beyond the cut are left as they were.
    void copyToTexture(int w, int h) const;
    // Starts a frame: the viewport covers the picture, and no scissor. With
    // bars the scenes' clears cover them too: a software GL clears a whole
    // drawable at memory speed but takes a clear clipped to part of it
    // through its rasteriser, which cost a 1440 x 1080 picture between bars
    // over 40 % more than the same picture alone. Draws stay inside the
    // viewport.
    void beginFrame() const;
    // Ends a frame: the bars cleared black (alpha 0). The clear colour and
    // the scissor are left as they were.
    void endFrame() const;

    bool operator==(const Picture& o) const {
        return x_ == o.x_ && y_ == o.y_ && width_ == o.width_ && height_ == o.height_ &&
               drawableWidth_ == o.drawableWidth_ && drawableHeight_ == o.drawableHeight_;
    }
    bool operator!=(const Picture& o) const { return !(*this == o); }

private:
    int x_ = 0;
    int y_ = 0;
    int width_ = kUnitsWide;
    int height_ = kUnitsHigh;
    int drawableWidth_ = kUnitsWide;
    int drawableHeight_ = kUnitsHigh;
};

// The texel size of a render texture whose picture-pixel copy region is
// `requested` and whose size at scale 1 is `unscaledSize` (a power of two):
// at scale 1 exactly that. At a larger scale, where the GL takes sizes that
// are not powers of two (anySize), the unscaled size times the scale rounded
// up: the copied region then fills the same share of the texture as at scale
// 1, at the fewest texels. Otherwise the next power of two holding the scaled
// region (never below the unscaled size). Never above maxTextureSize (the
// largest power of two within it when sizes must be powers of two).
std::uint32_t scaledTextureSize(std::uint32_t requested, std::uint32_t unscaledSize, double scale,
                                std::uint32_t maxTextureSize, bool anySize);

}  // namespace gfx
