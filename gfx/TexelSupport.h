// Where a texture can give a fragment anything but zero, and where on the
// screen a textured triangle can therefore add to the picture.
//
// A texel whose four channels are all 0 gives, under GL's modulate (or
// replace) texture function, a fragment of 0 in every channel, which an
// additive blend (ONE or SRC_ALPHA, ONE) adds as nothing. A bilinear sample
// at (s, t) reads the texels whose centres lie less than one texel from it
// (in each axis), wrapped by the texture's wrap mode; so outside the texels
// that are not zero, widened by one texel, every sample of that level is 0.
// TexelSupport keeps a convex polygon around that set for each level (the
// union over levels 0..L, as a sample may read two neighbouring levels), as
// its extents along a fixed fan of directions in texture coordinates.
//
// liveWindowPolygon() maps that polygon, cut to a triangle's texture
// coordinates and to the near plane, through the triangle's perspective onto
// window coordinates: a fragment of the triangle outside the result reads only
// zero texels. Which levels it may read follows from a bound on the texture
// coordinates' derivatives over the triangle (with the pixels around it, where
// a 2 x 2 block's neighbours are taken); any doubt (a triangle edge-on, a
// point at or behind the eye, a level bound out of reach) gives "anywhere".
//
// Pure records and arithmetic, no GL: the texels come as floats read back
// from the texture's own levels.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace gfx {

// How a texture axis reads the texel one past either end (index -1 or size),
// which a bilinear sample at the edge takes.
enum class TexelWrap {
    Repeat,       // the texel at the other end
    ClampToEdge,  // the edge texel itself (mirrored repeat reads the same there)
    ZeroBorder,   // a border of zero texels
};

// One mipmap level: width x height texels of 4 floats, row 0 at t = 0.
struct TexelLevel {
    int width = 0, height = 0;
    const float* rgba = nullptr;
};

class TexelSupport {
public:
    // The directions of the polygon's sides, evenly around the circle.
    static constexpr int kDirections = 16;
    // Widening beyond the bilinear reach, in texels, for the rounding of
    // interpolated texture coordinates and of the sampler's fixed point.
    static constexpr double kTexelSlack = 0.125;
    using Extents = std::array<double, kDirections>;

    TexelSupport() = default;
    // From the texture's levels, level 0 first.
    TexelSupport(const TexelLevel* levels, int count, TexelWrap wrapS, TexelWrap wrapT);

    int levelCount() const { return static_cast<int>(extents_.size()); }
    // Levels 0..maxLevel together (clamped to the last level): whether any
    // of their texels is not zero, and the polygon's extent along each
    // direction (the largest dot product of a point in it with the direction).
    bool anyNonZero(int maxLevel) const;
    const Extents& extents(int maxLevel) const;

    // The unit direction of side k.
    static void direction(int k, double& x, double& y);

private:
    std::vector<Extents> extents_;  // cumulative over levels
    std::vector<std::uint8_t> nonZero_;
};

// The viewport GL maps normalised device coordinates onto.
struct WindowViewport {
    double x = 0.0, y = 0.0, w = 0.0, h = 0.0;
};

// A triangle's window region where a fragment may read a texel that is not
// zero: `anywhere` when that cannot be told; otherwise the convex polygon's
// vertices (x, y in window pixels), none when the triangle adds nothing.
// `magnified`: every fragment of the triangle has a level of detail of at
// most 0 (sampled with the magnification filter from level 0 alone).
struct LiveWindowPolygon {
    bool anywhere = false;
    bool magnified = false;
    int count = 0;
    // The triangle, cut by the near plane, the viewport's four sides and
    // the support polygon's sides.
    static constexpr int kMaxVertices = 3 + 1 + 4 + TexelSupport::kDirections;
    double xy[kMaxVertices][2] = {};
};

// The texture's sizes and level choice that liveWindowPolygon() needs.
struct SamplingBounds {
    int width = 1, height = 1;  // level 0
    double lodShift = 0.0;      // added to the level of detail (the biases)
    double minLod = -1000.0;    // the texture's least level of detail (GL's default)
};

// `clip`: the triangle's corners in clip coordinates (x, y, z, w);
// `tex`: their texture coordinates.
LiveWindowPolygon liveWindowPolygon(const double clip[3][4], const double tex[3][2], const TexelSupport& support,
                                    const SamplingBounds& sampling, const WindowViewport& viewport);

// The polygon's part inside the window rectangle [x0, x1] x [y0, y1]:
// whether it has one, and its bounding rectangle.
bool boundsWithin(const LiveWindowPolygon& polygon, double x0, double y0, double x1, double y1, double out[4]);

}  // namespace gfx
