#include "gfx/TexelSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gfx {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNothing = -std::numeric_limits<double>::infinity();
// Levels of detail added to the bound, for the driver's approximations of
// the derivatives' length and of the logarithm.
constexpr double kLodSlack = 0.25;
// Window pixels around the triangle where a 2 x 2 block's neighbours may be
// taken for the derivatives.
constexpr double kDerivativeMargin = 2.0;
// A clip w at or below this (or a determinant this small) is not trusted.
constexpr double kMinClipW = 1e-3;
constexpr double kMinDeterminant = 1e-12;

struct Vertex {
    double u, v;
    double c[4];
};

// Keeps the part of the convex polygon `in` (n vertices) where f >= 0, f
// linear over the vertices' attributes; returns the new count.
template <typename F>
int clipPolygon(const Vertex* in, int n, Vertex* out, F f) {
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const Vertex& a = in[i];
        const Vertex& b = in[(i + 1) % n];
        const double fa = f(a), fb = f(b);
        if (fa >= 0.0) out[m++] = a;
        if ((fa >= 0.0) != (fb >= 0.0)) {
            const double k = fa / (fa - fb);
            Vertex& r = out[m++];
            r.u = a.u + k * (b.u - a.u);
            r.v = a.v + k * (b.v - a.v);
            for (int j = 0; j < 4; ++j) r.c[j] = a.c[j] + k * (b.c[j] - a.c[j]);
        }
    }
    return m;
}

void toWindow(const Vertex& p, const WindowViewport& vp, double& x, double& y) {
    x = vp.x + (p.c[0] / p.c[3] + 1.0) * 0.5 * vp.w;
    y = vp.y + (p.c[1] / p.c[3] + 1.0) * 0.5 * vp.h;
}

// Inverts the 3 x 3 matrix m (rows); false when (nearly) singular.
bool invert3(const double m[3][3], double out[3][3]) {
    const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    double scale = 0.0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) scale = std::max(scale, std::fabs(m[r][c]));
    if (!(std::fabs(det) > kMinDeterminant * scale * scale * scale)) return false;
    const double k = 1.0 / det;
    out[0][0] = c00 * k;
    out[1][0] = c01 * k;
    out[2][0] = c02 * k;
    out[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k;
    out[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k;
    out[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * k;
    out[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k;
    out[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * k;
    out[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * k;
    return true;
}

// The texel indices a sample at the edge may read beyond [0, size), which
// wrap to texel i: -1 and/or size.
int wrapCopies(int i, int size, TexelWrap wrap, int out[2]) {
    int n = 0;
    if (wrap == TexelWrap::Repeat) {
        if (i == size - 1) out[n++] = -1;
        if (i == 0) out[n++] = size;
    } else if (wrap == TexelWrap::ClampToEdge) {
        if (i == 0) out[n++] = -1;
        if (i == size - 1) out[n++] = size;
    }
    return n;
}

}  // namespace

void TexelSupport::direction(int k, double& x, double& y) {
    const double a = 2.0 * kPi * k / kDirections;
    x = std::cos(a);
    y = std::sin(a);
}

TexelSupport::TexelSupport(const TexelLevel* levels, int count, TexelWrap wrapS, TexelWrap wrapT) {
    double dx[kDirections], dy[kDirections];
    for (int k = 0; k < kDirections; ++k) direction(k, dx[k], dy[k]);
    Extents running;
    running.fill(kNothing);
    bool anyBefore = false;
    for (int l = 0; l < count; ++l) {
        const TexelLevel& level = levels[l];
        const int w = level.width, h = level.height;
        // The reach of a bilinear sample, widened by the slack, in texture
        // coordinates along each direction.
        double reach[kDirections];
        for (int k = 0; k < kDirections; ++k)
            reach[k] = (std::fabs(dx[k]) / w + std::fabs(dy[k]) / h) * (1.0 + kTexelSlack);
        for (int j = 0; j < h; ++j) {
            for (int i = 0; i < w; ++i) {
                const float* p = level.rgba + (static_cast<std::size_t>(j) * w + i) * 4;
                if (p[0] == 0.0f && p[1] == 0.0f && p[2] == 0.0f && p[3] == 0.0f) continue;
                anyBefore = true;
                int is[3] = {i}, js[3] = {j};
                const int ni = 1 + wrapCopies(i, w, wrapS, is + 1);
                const int nj = 1 + wrapCopies(j, h, wrapT, js + 1);
                for (int a = 0; a < ni; ++a) {
                    const double s = (is[a] + 0.5) / w;
                    for (int b = 0; b < nj; ++b) {
                        const double t = (js[b] + 0.5) / h;
                        for (int k = 0; k < kDirections; ++k)
                            running[k] = std::max(running[k], dx[k] * s + dy[k] * t + reach[k]);
                    }
                }
            }
        }
        extents_.push_back(running);
        nonZero_.push_back(anyBefore ? 1 : 0);
    }
}

bool TexelSupport::anyNonZero(int maxLevel) const {
    if (nonZero_.empty()) return false;
    return nonZero_[static_cast<std::size_t>(std::clamp(maxLevel, 0, levelCount() - 1))] != 0;
}

const TexelSupport::Extents& TexelSupport::extents(int maxLevel) const {
    return extents_[static_cast<std::size_t>(std::clamp(maxLevel, 0, levelCount() - 1))];
}

LiveWindowPolygon liveWindowPolygon(const double clip[3][4], const double tex[3][2], const TexelSupport& support,
                                    const SamplingBounds& sampling, const WindowViewport& viewport) {
    LiveWindowPolygon result;
    if (support.levelCount() == 0) {
        result.anywhere = true;
        return result;
    }
    // Clip coordinates as an affine function of the texture coordinates
    // over the triangle's plane: C(u, v) = c0 + u cu + v cv.
    const double e1u = tex[1][0] - tex[0][0], e1v = tex[1][1] - tex[0][1];
    const double e2u = tex[2][0] - tex[0][0], e2v = tex[2][1] - tex[0][1];
    const double d = e1u * e2v - e1v * e2u;
    if (!(std::fabs(d) > kMinDeterminant)) {
        result.anywhere = true;
        return result;
    }
    double cu[4], cv[4], c0[4];
    for (int j = 0; j < 4; ++j) {
        const double d1 = clip[1][j] - clip[0][j], d2 = clip[2][j] - clip[0][j];
        cu[j] = (e2v * d1 - e1v * d2) / d;
        cv[j] = (-e2u * d1 + e1u * d2) / d;
        c0[j] = clip[0][j] - tex[0][0] * cu[j] - tex[0][1] * cv[j];
    }

    Vertex a[LiveWindowPolygon::kMaxVertices], b[LiveWindowPolygon::kMaxVertices];
    for (int i = 0; i < 3; ++i) {
        a[i].u = tex[i][0];
        a[i].v = tex[i][1];
        for (int j = 0; j < 4; ++j) a[i].c[j] = clip[i][j];
    }
    // What the near plane leaves (what GL rasterises).
    int n = clipPolygon(a, 3, b, [](const Vertex& p) { return p.c[2] + p.c[3]; });
    if (n == 0) {
        result.magnified = true;  // no fragment at all
        return result;
    }
    for (int i = 0; i < n; ++i) {
        if (!(b[i].c[3] > kMinClipW)) {
            result.anywhere = true;
            return result;
        }
    }
    // Fragments lie on the viewport: what lies beyond it, past the pixels
    // whose neighbours' derivatives are taken, is cut off too (in clip
    // coordinates: |x| <= w (1 + 2 margin / width)).
    const double spanX = 1.0 + 2.0 * kDerivativeMargin / std::max(1.0, viewport.w);
    const double spanY = 1.0 + 2.0 * kDerivativeMargin / std::max(1.0, viewport.h);
    n = clipPolygon(b, n, a, [&](const Vertex& p) { return p.c[0] + spanX * p.c[3]; });
    n = clipPolygon(a, n, b, [&](const Vertex& p) { return spanX * p.c[3] - p.c[0]; });
    n = clipPolygon(b, n, a, [&](const Vertex& p) { return p.c[1] + spanY * p.c[3]; });
    n = clipPolygon(a, n, b, [&](const Vertex& p) { return spanY * p.c[3] - p.c[1]; });
    if (n == 0) {
        result.magnified = true;  // off the viewport: no fragment
        return result;
    }

    // Window homogeneous coordinates (X, Y, W) = G (u, v, 1); its inverse
    // gives U, V and Q = 1 / w as affine functions of the window position,
    // the texture coordinates being U / Q and V / Q.
    const double hx = viewport.x + 0.5 * viewport.w, hy = viewport.y + 0.5 * viewport.h;
    auto row = [&](const double* c, double out[3]) {
        out[0] = hx * c[3] + 0.5 * viewport.w * c[0];
        out[1] = hy * c[3] + 0.5 * viewport.h * c[1];
        out[2] = c[3];
    };
    double colU[3], colV[3], col0[3];
    row(cu, colU);
    row(cv, colV);
    row(c0, col0);
    const double g[3][3] = {{colU[0], colV[0], col0[0]}, {colU[1], colV[1], col0[1]}, {colU[2], colV[2], col0[2]}};
    double inv[3][3];
    if (!invert3(g, inv)) {
        result.anywhere = true;
        return result;
    }
    double wx[LiveWindowPolygon::kMaxVertices], wy[LiveWindowPolygon::kMaxVertices];
    for (int i = 0; i < n; ++i) toWindow(b[i], viewport, wx[i], wy[i]);
    const double* r0 = inv[0];
    const double* r1 = inv[1];
    double r2[3] = {inv[2][0], inv[2][1], inv[2][2]};
    if (r2[0] * wx[0] + r2[1] * wy[0] + r2[2] < 0.0) {
        for (double& x : r2) x = -x;  // Q's sign; the derivatives below do not depend on it
    }
    // Over the triangle and kDerivativeMargin pixels around it: the least Q,
    // and the largest numerators of ds/dx = (Ux Q - U Qx) / Q^2 (affine in
    // y) and ds/dy (affine in x), the same for t.
    const double slopeQ = std::fabs(r2[0]) + std::fabs(r2[1]);
    double minQ = std::numeric_limits<double>::infinity();
    double num[4] = {};  // ds/dx, ds/dy, dt/dx, dt/dy
    const double* rows[2] = {r0, r1};
    for (int i = 0; i < n; ++i) {
        minQ = std::min(minQ, r2[0] * wx[i] + r2[1] * wy[i] + r2[2]);
        for (int k = 0; k < 2; ++k) {
            const double* r = rows[k];
            const double ax = r[0] * r2[1] - r[1] * r2[0], bx = r[0] * r2[2] - r[2] * r2[0];
            const double ay = r[1] * r2[0] - r[0] * r2[1], by = r[1] * r2[2] - r[2] * r2[1];
            num[2 * k] = std::max(num[2 * k], std::fabs(ax * wy[i] + bx) + kDerivativeMargin * std::fabs(ax));
            num[2 * k + 1] = std::max(num[2 * k + 1], std::fabs(ay * wx[i] + by) + kDerivativeMargin * std::fabs(ay));
        }
    }
    minQ -= kDerivativeMargin * slopeQ;
    if (!(minQ > 0.0)) {
        result.anywhere = true;
        return result;
    }
    // The L1 length of the derivatives in level-0 texels bounds any norm a
    // sampler takes of them.
    const double rho = ((num[0] + num[1]) * sampling.width + (num[2] + num[3]) * sampling.height) / (minQ * minQ);
    const double lod = std::max(std::log2(rho) + sampling.lodShift, sampling.minLod) + kLodSlack;
    int maxLevel = support.levelCount() - 1;
    if (lod <= 0.0) {
        maxLevel = 0;
        result.magnified = true;
    } else if (lod < static_cast<double>(maxLevel)) {
        maxLevel = static_cast<int>(std::floor(lod)) + 1;
    }
    if (!support.anyNonZero(maxLevel)) return result;

    // The near-cut triangle cut to the support polygon, in texture space.
    const TexelSupport::Extents& extents = support.extents(maxLevel);
    Vertex* in = b;
    Vertex* out = a;
    for (int k = 0; k < TexelSupport::kDirections && n > 0; ++k) {
        double dx, dy;
        TexelSupport::direction(k, dx, dy);
        const double e = extents[k];
        n = clipPolygon(in, n, out, [&](const Vertex& p) { return e - (dx * p.u + dy * p.v); });
        std::swap(in, out);
    }
    result.count = n;
    for (int i = 0; i < n; ++i) toWindow(in[i], viewport, result.xy[i][0], result.xy[i][1]);
    return result;
}

bool boundsWithin(const LiveWindowPolygon& polygon, double x0, double y0, double x1, double y1, double out[4]) {
    if (polygon.anywhere) {
        out[0] = x0;
        out[1] = y0;
        out[2] = x1;
        out[3] = y1;
        return true;
    }
    if (polygon.count == 0) return false;
    Vertex a[LiveWindowPolygon::kMaxVertices + 4], b[LiveWindowPolygon::kMaxVertices + 4];
    for (int i = 0; i < polygon.count; ++i) {
        a[i] = Vertex{polygon.xy[i][0], polygon.xy[i][1], {}};
    }
    int n = polygon.count;
    n = clipPolygon(a, n, b, [&](const Vertex& p) { return p.u - x0; });
    n = clipPolygon(b, n, a, [&](const Vertex& p) { return x1 - p.u; });
    n = clipPolygon(a, n, b, [&](const Vertex& p) { return p.v - y0; });
    n = clipPolygon(b, n, a, [&](const Vertex& p) { return y1 - p.v; });
    if (n == 0) return false;
    out[0] = out[2] = a[0].u;
    out[1] = out[3] = a[0].v;
    for (int i = 1; i < n; ++i) {
        out[0] = std::min(out[0], a[i].u);
        out[2] = std::max(out[2], a[i].u);
        out[1] = std::min(out[1], a[i].v);
        out[3] = std::max(out[3], a[i].v);
    }
    return true;
}

}  // namespace gfx
