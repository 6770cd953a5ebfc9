#include "gfx/Particles.h"

#include "gfx/Random.h"
#include "platform/Gl.h"
#include "platform/ReadBack.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace gfx {

void ParticleEmitter::setOrigin(Vec3 v) {
    originX_ = v.x;
    originY_ = v.y;
    originZ_ = v.z;
}

void ParticleEmitter::setOffset(float x, float y, float z) {
    offsetX_ = x;
    offsetY_ = y;
    offsetZ_ = z;
}

void ParticleEmitter::setLife(float value) { life_ = value; }
void ParticleEmitter::setSize(float value) { size_ = value; }
void ParticleEmitter::setDecay(float value) { decay_ = value; }

int ParticleEmitter::spawn(int n, Random& random) {
    count_ = n >= kCapacity ? kCapacity : n;
    for (int i = 0; i < count_; ++i) {
        Particle& p = pool_[i];
        p.x = originX_ + offsetX_;
        p.y = originY_ + offsetY_;
        p.z = originZ_ + offsetZ_;
        p.life = random.next() * life_;
        p.size = size_;
    }
    return n;
}

void ParticleEmitter::update(float t) {
    if (lastUpdate_ == kNoUpdateYet) lastUpdate_ = t;
    const float d = t - lastUpdate_;
    if (!(static_cast<double>(d) > kUpdateInterval)) return;
    lastUpdate_ = t;
    const float loss = d * decay_;
    for (int i = 0; i < count_; ++i) {
        Particle& p = pool_[i];
        p.life -= loss;
        if (p.life <= 0.0f) {
            p.x = originX_;
            p.y = originY_;
            p.z = originZ_;
            p.life = life_;
        } else {
            p.y += offsetY_;
        }
    }
}

void ParticleEmitter::corners(int i, float out[8][3]) const {
    const Particle& p = pool_[i];
    const float g = p.size * (p.life / life_);
    const float c[8][3] = {
        // A square facing the z axis...
        {p.x + g, p.y + g, p.z}, {p.x - g, p.y + g, p.z}, {p.x + g, p.y - g, p.z}, {p.x - g, p.y - g, p.z},
        // ...then one facing the x axis, joined to it by two triangles of the strip.
        {p.x, p.y + g, p.z + g}, {p.x, p.y + g, p.z - g}, {p.x, p.y - g, p.z + g}, {p.x, p.y - g, p.z - g},
    };
    std::memcpy(out, c, sizeof c);
}

void ParticleEmitter::draw() const { draw(0, count_); }

void ParticleEmitter::draw(int first, int end) const {
    // Nothing to fade against: a full life of 0 draws nothing.
    if (life_ == 0.0f) return;
    const int last = end < count_ ? end : count_;
    for (int i = first < 0 ? 0 : first; i < last; ++i) {
        float c[8][3];
        corners(i, c);
        glColor4f(1.0f, 1.0f, 1.0f, pool_[i].life / life_);
        glBegin(GL_TRIANGLE_STRIP);
        // Through the scalar calls, which the web build's layer takes over.
        for (int k = 0; k < kStripVertices; ++k) {
            glTexCoord2f(kCornerTexCoords[k % 4][0], kCornerTexCoords[k % 4][1]);
            glVertex3f(c[k][0], c[k][1], c[k][2]);
        }
        glEnd();
    }
}

namespace {

constexpr GLint kEightBits = 8;
constexpr GLint kRgbaAlignment = 4;  // rows of RGBA bytes need no padding
// A corner with a clip w at or below this lies at or behind the eye: its
// square is taken to cover the whole viewport.
constexpr float kMinClipW = 1e-3f;
constexpr unsigned kAllClipPlanes = 63;  // one bit per side of the clip volume
// Window pixels added around a footprint, beyond the rasteriser's rounding.
constexpr int kFootprintMargin = 2;
// Window pixels added around the part of a particle that can read a texel
// not zero: the rasteriser's snapping, the float clip coordinates.
constexpr int kLiveMargin = 2;
constexpr int kStripTriangles = ParticleEmitter::kStripVertices - 2;
// A particle gets a scissor or filter of its own (a draw of its own for the
// driver, which otherwise joins consecutive particles into one) only where
// that spares at least this many fragments: about what such a draw costs.
constexpr long long kMinCutPixels = 4096;
// Textures up to this many level-0 texels have their zero texels found (a
// read-back of every level at each draw that cuts).
constexpr long long kMaxSupportTexels = 256 * 256;

// GL names past the 1.1 header (their values are GL's).
constexpr GLenum kGlTexture3d = 0x806F;
constexpr GLenum kGlTextureCubeMap = 0x8513;
constexpr GLenum kGlColorSum = 0x8458;
constexpr GLenum kGlDepthClamp = 0x864F;
constexpr GLenum kGlTextureBaseLevel = 0x813C;
constexpr GLenum kGlTextureMaxLevel = 0x813D;
constexpr GLenum kGlTextureMinLod = 0x813A;
constexpr GLenum kGlTextureFilterControl = 0x8500;
constexpr GLenum kGlTextureLodBias = 0x8501;
constexpr GLenum kGlMaxAnisotropy = 0x84FE;
constexpr GLenum kGlClampToEdge = 0x812F;
constexpr GLenum kGlClampToBorder = 0x812D;
constexpr GLenum kGlMirroredRepeat = 0x8370;
constexpr GLenum kGlPixelPackBufferBinding = 0x88ED;
constexpr GLenum kGlActiveTexture = 0x84E0;
constexpr GLenum kGlTexture0 = 0x84C0;

// The context's GL version, major x 10 + minor (e.g. 45).
int glVersion() {
    const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0, minor = 0;
    if (v == nullptr || std::sscanf(v, "%d.%d", &major, &minor) != 2) return 0;
    return major * 10 + minor;
}

bool hasExtension(const char* name) {
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (all == nullptr) return false;
    const std::size_t n = std::strlen(name);
    for (const char* p = std::strstr(all, name); p != nullptr; p = std::strstr(p + n, name)) {
        if ((p == all || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    }
    return false;
}

// How a wrap mode reads one texel past the edge; false for a border that
// is not zero or a mode not known here.
bool texelWrap(GLint mode, TexelWrap& out) {
    if (mode == GL_REPEAT) {
        out = TexelWrap::Repeat;
        return true;
    }
    if (mode == kGlClampToEdge || mode == kGlMirroredRepeat) {
        out = TexelWrap::ClampToEdge;
        return true;
    }
    if (mode == GL_CLAMP || mode == kGlClampToBorder) {
        GLfloat border[4] = {};
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
        out = TexelWrap::ZeroBorder;
        return border[0] == 0.0f && border[1] == 0.0f && border[2] == 0.0f && border[3] == 0.0f;
    }
    return false;
}

// A normalised device coordinate to the window pixel it falls in, along an
// axis of the viewport that starts at `origin` and spans `extent` pixels
// (clamped to it).
int toWindow(float ndc, int origin, int extent) {
    const float lo = static_cast<float>(origin), hi = static_cast<float>(origin + extent);
    return static_cast<int>(std::floor(std::clamp(lo + (ndc + 1.0f) * 0.5f * static_cast<float>(extent), lo, hi)));
}

bool overlaps(const PixelBox& a, const PixelBox& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The column-major product a x b of two 4 x 4 matrices.
void multiply(const float a[16], const float b[16], float out[16]) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = sum;
        }
    }
}

}  // namespace

bool SaturationSkippingDraw::stateAllowsSkipping() const {
    if (!glIsEnabled(GL_BLEND) || glIsEnabled(GL_DEPTH_TEST) || glIsEnabled(GL_STENCIL_TEST) ||
        glIsEnabled(GL_SCISSOR_TEST) || glIsEnabled(GL_COLOR_LOGIC_OP)) {
        return false;
    }
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    // The blend equation is GL's add throughout the program.
    if (dst != GL_ONE || (src != GL_ONE && src != GL_SRC_ALPHA)) return false;
    // The picture read back is the one drawn into.
    GLint drawBuffer = 0;
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    if (drawBuffer != GL_BACK && drawBuffer != GL_FRONT && drawBuffer != GL_BACK_LEFT && drawBuffer != GL_FRONT_LEFT) {
        return false;
    }
    GLint r = 0, g = 0, b = 0, a = 0;
    glGetIntegerv(GL_RED_BITS, &r);
    glGetIntegerv(GL_GREEN_BITS, &g);
    glGetIntegerv(GL_BLUE_BITS, &b);
    glGetIntegerv(GL_ALPHA_BITS, &a);
    // Without alpha bits alpha reads back as 255 and stays so.
    return r == kEightBits && g == kEightBits && b == kEightBits && (a == kEightBits || a == 0);
}

PixelBox SaturationSkippingDraw::footprint(const ParticleEmitter& emitter, int i, const float mvp[16],
                                           const PixelBox& viewport, float& fill) const {
    fill = 1.0f;
    float c[8][3];
    emitter.corners(i, c);
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    unsigned outsideAll = kAllClipPlanes;  // the clip planes every corner lies beyond
    bool nearEye = false;
    float ndc[8][2];
    for (int k = 0; k < 8; ++k) {
        const float* v = c[k];
        const float x = mvp[0] * v[0] + mvp[4] * v[1] + mvp[8] * v[2] + mvp[12];
        const float y = mvp[1] * v[0] + mvp[5] * v[1] + mvp[9] * v[2] + mvp[13];
        const float z = mvp[2] * v[0] + mvp[6] * v[1] + mvp[10] * v[2] + mvp[14];
        const float w = mvp[3] * v[0] + mvp[7] * v[1] + mvp[11] * v[2] + mvp[15];
        const unsigned outside = (x < -w ? 1u : 0u) | (x > w ? 2u : 0u) | (y < -w ? 4u : 0u) | (y > w ? 8u : 0u) |
                                 (z < -w ? 16u : 0u) | (z > w ? 32u : 0u);
        outsideAll &= outside;
        if (!(w > kMinClipW)) {
            nearEye = true;
            continue;
        }
        const float nx = x / w, ny = y / w;
        ndc[k][0] = nx;
        ndc[k][1] = ny;
        if (k == 0 || nx < x0) x0 = nx;
        if (k == 0 || nx > x1) x1 = nx;
        if (k == 0 || ny < y0) y0 = ny;
        if (k == 0 || ny > y1) y1 = ny;
    }
    // All beyond one plane: clipped away whole. A corner at or behind the
    // eye: the clipped squares may reach anywhere.
    if (outsideAll != 0) return PixelBox{};
    if (nearEye) return viewport;
    PixelBox box;
    box.x = std::max(viewport.x, toWindow(x0, viewport.x, viewport.w) - kFootprintMargin);
    box.y = std::max(viewport.y, toWindow(y0, viewport.y, viewport.h) - kFootprintMargin);
    box.w = std::min(viewport.x + viewport.w, toWindow(x1, viewport.x, viewport.w) + kFootprintMargin) - box.x;
    box.h = std::min(viewport.y + viewport.h, toWindow(y1, viewport.y, viewport.h) + kFootprintMargin) - box.y;
    if (box.w <= 0 || box.h <= 0) return PixelBox{};
    // The share of the box the strip's six triangles can cover.
    double twiceArea = 0.0;
    for (int k = 0; k + 2 < 8; ++k) {
        const float ax = ndc[k + 1][0] - ndc[k][0], ay = ndc[k + 1][1] - ndc[k][1];
        const float bx = ndc[k + 2][0] - ndc[k][0], by = ndc[k + 2][1] - ndc[k][1];
        twiceArea += std::fabs(static_cast<double>(ax) * by - static_cast<double>(ay) * bx);
    }
    // From normalised device units (2 x 2 over the viewport) to pixels.
    const double pixels = twiceArea * 0.5 * 0.25 * static_cast<double>(viewport.w) * viewport.h;
    const double boxPixels = static_cast<double>(box.w) * box.h;
    fill = static_cast<float>(std::min(1.0, pixels / boxPixels));
    return box;
}

bool SaturationSkippingDraw::readTexelSupport() {
    // What a zero texel gives a fragment: zero under modulate or replace,
    // with nothing added after the texture (fog, a secondary colour).
    const int version = glVersion();
    constexpr int kNeededVersion = 14, kDepthClampVersion = 32, kSamplerBiasVersion = 33, kPackBufferVersion = 21;
    if (version < kNeededVersion || !glIsEnabled(GL_TEXTURE_2D) || glIsEnabled(GL_TEXTURE_1D) ||
        glIsEnabled(kGlTexture3d) || glIsEnabled(kGlTextureCubeMap) || glIsEnabled(GL_FOG) ||
        glIsEnabled(GL_LIGHTING) || glIsEnabled(kGlColorSum)) {
        return false;
    }
    if (version >= kDepthClampVersion && glIsEnabled(kGlDepthClamp)) return false;
    GLint active = 0, envMode = 0, packBuffer = 0;
    glGetIntegerv(kGlActiveTexture, &active);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
    if (version >= kPackBufferVersion) glGetIntegerv(kGlPixelPackBufferBinding, &packBuffer);
    if (active != static_cast<GLint>(kGlTexture0) || (envMode != GL_MODULATE && envMode != GL_REPLACE) ||
        packBuffer != 0) {
        return false;
    }
    GLint width = 0, height = 0, baseLevel = 0, maxLevel = 0, minFilter = 0, magFilter = 0, wrapS = 0, wrapT = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexParameteriv(GL_TEXTURE_2D, kGlTextureBaseLevel, &baseLevel);
    glGetTexParameteriv(GL_TEXTURE_2D, kGlTextureMaxLevel, &maxLevel);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    TexelWrap wrap[2];
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxSupportTexels || baseLevel != 0 ||
        !texelWrap(wrapS, wrap[0]) || !texelWrap(wrapT, wrap[1])) {
        return false;
    }
    if (hasExtension("GL_EXT_texture_filter_anisotropic") || hasExtension("GL_ARB_texture_filter_anisotropic")) {
        GLfloat anisotropy = 1.0f;
        glGetTexParameterfv(GL_TEXTURE_2D, kGlMaxAnisotropy, &anisotropy);
        if (anisotropy > 1.0f) return false;
    }
    GLfloat envBias = 0.0f, textureBias = 0.0f, minLod = 0.0f;
    glGetTexEnvfv(kGlTextureFilterControl, kGlTextureLodBias, &envBias);
    if (version >= kSamplerBiasVersion) glGetTexParameterfv(GL_TEXTURE_2D, kGlTextureLodBias, &textureBias);
    glGetTexParameterfv(GL_TEXTURE_2D, kGlTextureMinLod, &minLod);
    // The levels a sample may read: level 0 without mipmaps; with them the
    // chain to 1 x 1 (up to the maximum level), which must be complete, or
    // GL would sample without the texture.
    const bool mipmapped = minFilter != GL_NEAREST && minFilter != GL_LINEAR;
    int levels = 1;
    if (mipmapped) {
        int w = width, h = height;
        while ((w > 1 || h > 1) && levels <= maxLevel) {
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
            GLint lw = 0, lh = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, levels, GL_TEXTURE_WIDTH, &lw);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, levels, GL_TEXTURE_HEIGHT, &lh);
            if (lw != w || lh != h) return false;
            ++levels;
        }
    }
    std::size_t total = 0;
    for (int l = 0; l < levels; ++l)
        total += static_cast<std::size_t>(std::max(1, width >> l)) * static_cast<std::size_t>(std::max(1, height >> l)) * 4;
    texels_.resize(total);
    TexelLevel level[32];
    std::size_t at = 0;
    for (int l = 0; l < levels; ++l) {
        level[l].width = std::max(1, width >> l);
        level[l].height = std::max(1, height >> l);
        level[l].rgba = texels_.data() + at;
        if (!platform::readTextureLevel(l, level[l].width, level[l].height, texels_.data() + at)) return false;
        at += static_cast<std::size_t>(level[l].width) * static_cast<std::size_t>(level[l].height) * 4;
    }
    support_ = TexelSupport(level, levels, wrap[0], wrap[1]);
    sampling_.width = width;
    sampling_.height = height;
    sampling_.lodShift = static_cast<double>(envBias) + static_cast<double>(textureBias);
    sampling_.minLod = static_cast<double>(minLod);
    minFilter_ = currentMinFilter_ = minFilter;
    magFilter_ = magFilter;
    return true;
}

bool SaturationSkippingDraw::liveBox(int i, const PixelBox& box, PixelBox& out) const {
    const PixelBox& f = footprints_[i];
    const int x0 = std::max(f.x, box.x), y0 = std::max(f.y, box.y);
    const int x1 = std::min(f.x + f.w, box.x + box.w), y1 = std::min(f.y + f.h, box.y + box.h);
    if (x0 >= x1 || y0 >= y1) return false;
    double lo[2] = {0.0, 0.0}, hi[2] = {0.0, 0.0};
    bool any = false;
    for (int k = 0; k < kStripTriangles; ++k) {
        double b[4];
        if (!boundsWithin(live_[static_cast<std::size_t>(i) * kStripTriangles + k], x0, y0, x1, y1, b)) continue;
        if (!any || b[0] < lo[0]) lo[0] = b[0];
        if (!any || b[1] < lo[1]) lo[1] = b[1];
        if (!any || b[2] > hi[0]) hi[0] = b[2];
        if (!any || b[3] > hi[1]) hi[1] = b[3];
        any = true;
    }
    if (!any) return false;
    out.x = std::max(x0, static_cast<int>(std::floor(lo[0])) - kLiveMargin);
    out.y = std::max(y0, static_cast<int>(std::floor(lo[1])) - kLiveMargin);
    out.w = std::min(x1, static_cast<int>(std::ceil(hi[0])) + kLiveMargin) - out.x;
    out.h = std::min(y1, static_cast<int>(std::ceil(hi[1])) + kLiveMargin) - out.y;
    return out.w > 0 && out.h > 0;
}

void SaturationSkippingDraw::setScissor(const PixelBox& box) {
    if (box.x == scissor_.x && box.y == scissor_.y && box.w == scissor_.w && box.h == scissor_.h) return;
    glScissor(box.x, box.y, box.w, box.h);
    scissor_ = box;
}

void SaturationSkippingDraw::setMinFilter(GLint filter) {
    if (filter == currentMinFilter_) return;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    currentMinFilter_ = filter;
}

void SaturationSkippingDraw::drawInside(const ParticleEmitter& emitter, int i, const PixelBox& box, bool cut) {
    if (!overlaps(footprints_[i], box)) return;
    if (!cut) {
        emitter.draw(i, i + 1);
        return;
    }
    if (!mapped_[i]) {
        setScissor(box);
        setMinFilter(minFilter_);
        emitter.draw(i, i + 1);
        return;
    }
    const PixelBox& f = footprints_[i];
    const long long whole = static_cast<long long>(std::min(f.x + f.w, box.x + box.w) - std::max(f.x, box.x)) *
                            (std::min(f.y + f.h, box.y + box.h) - std::max(f.y, box.y));
    PixelBox live;
    if (!liveBox(i, box, live)) {
        report_.cutPixels += whole;
        return;
    }
    const long long liveArea = static_cast<long long>(live.w) * live.h;
    if (whole - liveArea >= kMinCutPixels) {
        report_.cutPixels += whole - liveArea;
        setScissor(live);
    } else {
        setScissor(box);
    }
    // A magnified particle reads the same through either filter: the
    // current one stays unless switching is worth a draw of its own.
    if (magnified_[i] && liveArea >= kMinCutPixels) {
        setMinFilter(magFilter_);
    } else if (!magnified_[i]) {
        setMinFilter(minFilter_);
    }
    emitter.draw(i, i + 1);
}

void SaturationSkippingDraw::readOpenBoxes() {
    GLint readBuffer = 0, drawBuffer = 0, packAlignment = 0;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glReadBuffer(static_cast<GLenum>(drawBuffer));
    glPixelStorei(GL_PACK_ALIGNMENT, kRgbaAlignment);
    // Saturated tiles stay so: only the open ones are read again.
    for (const PixelBox& box : tiles_.openBoxes()) {
        pixels_.resize(static_cast<std::size_t>(box.w) * static_cast<std::size_t>(box.h) * 4);
        // In the drawable's own byte order: all four channels at 255 reads
        // the same in any order, without the driver's swizzle.
        glReadPixels(box.x, box.y, box.w, box.h, platform::kGlBgra, GL_UNSIGNED_BYTE, pixels_.data());
        tiles_.close(pixels_.data(), box);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    glReadBuffer(static_cast<GLenum>(readBuffer));
    tiles_.rebuild();
}

double SaturationSkippingDraw::coverOpenBoxes(int first, int n) {
    const std::vector<PixelBox>& boxes = tiles_.openBoxes();
    openCover_[n] = 0.0;
    for (int i = n - 1; i >= first; --i) {
        const PixelBox& f = footprints_[i];
        double pixels = 0.0;
        for (const PixelBox& b : boxes) {
            const int w = std::min(f.x + f.w, b.x + b.w) - std::max(f.x, b.x);
            const int h = std::min(f.y + f.h, b.y + b.h) - std::max(f.y, b.y);
            if (w > 0 && h > 0) pixels += static_cast<double>(w) * h * fill_[i];
        }
        openCover_[i] = openCover_[i + 1] + pixels;
    }
    return static_cast<double>(tiles_.openPixels());
}

void SaturationSkippingDraw::draw(const ParticleEmitter& emitter) {
    const int n = emitter.particleCount() < ParticleEmitter::kCapacity ? emitter.particleCount()
                                                                       : ParticleEmitter::kCapacity;
    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    const PixelBox viewport{vp[0], vp[1], vp[2], vp[3]};
    report_ = Report{0, static_cast<long long>(viewport.w) * viewport.h};
    if (emitter.life() == 0.0f || n <= 0) {
        emitter.draw();
        return;
    }
    float modelview[16], projection[16], mvp[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    multiply(projection, modelview, mvp);
    double cover = 0.0;
    for (int i = 0; i < n; ++i) {
        footprints_[i] = footprint(emitter, i, mvp, viewport, fill_[i]);
        cover += static_cast<double>(footprints_[i].w) * footprints_[i].h * fill_[i];
    }
    const double viewportPixels = static_cast<double>(viewport.w) * viewport.h;
    if (!(viewportPixels > 0.0) || cover < (kLookAfter + kLookWorth) * viewportPixels || !stateAllowsSkipping()) {
        emitter.draw();
        return;
    }

    GLint scissor[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    // The zero texels' cut: every particle's triangles mapped onto the window.
    const bool cut = readTexelSupport();
    if (cut) {
        live_.resize(static_cast<std::size_t>(ParticleEmitter::kCapacity) * kStripTriangles);
        const WindowViewport window{static_cast<double>(viewport.x), static_cast<double>(viewport.y),
                                    static_cast<double>(viewport.w), static_cast<double>(viewport.h)};
        for (int i = 0; i < n; ++i) {
            magnified_[i] = false;
            mapped_[i] = static_cast<double>(footprints_[i].w) * footprints_[i].h >= kMinCutPixels;
            // Too small to spare a draw of its own: drawn as it is.
            if (!mapped_[i]) continue;
            float c[ParticleEmitter::kStripVertices][3];
            emitter.corners(i, c);
            double clip[ParticleEmitter::kStripVertices][4];
            for (int k = 0; k < ParticleEmitter::kStripVertices; ++k) {
                for (int r = 0; r < 4; ++r) {
                    clip[k][r] = static_cast<double>(mvp[r]) * c[k][0] + static_cast<double>(mvp[4 + r]) * c[k][1] +
                                 static_cast<double>(mvp[8 + r]) * c[k][2] + static_cast<double>(mvp[12 + r]);
                }
            }
            for (int k = 0; k < kStripTriangles; ++k) {
                double tri[3][4], tex[3][2];
                for (int v = 0; v < 3; ++v) {
                    std::memcpy(tri[v], clip[k + v], sizeof tri[v]);
                    tex[v][0] = ParticleEmitter::kCornerTexCoords[(k + v) % 4][0];
                    tex[v][1] = ParticleEmitter::kCornerTexCoords[(k + v) % 4][1];
                }
                live_[static_cast<std::size_t>(i) * kStripTriangles + k] =
                    liveWindowPolygon(tri, tex, support_, sampling_, window);
            }
            magnified_[i] = true;
            for (int k = 0; k < kStripTriangles; ++k)
                magnified_[i] = magnified_[i] && live_[static_cast<std::size_t>(i) * kStripTriangles + k].magnified;
            report_.magnified += magnified_[i] ? 1 : 0;
        }
    }
    // The scissor is on from the first batch when cutting, from the first
    // look otherwise.
    bool scissorOn = cut;
    scissor_ = PixelBox{};
    if (cut) {
        glEnable(GL_SCISSOR_TEST);
        setScissor(viewport);
    }
    bool looked = false;
    // Tiles of a fixed share of the picture: the same cut at every size.
    tiles_.reset(viewport, static_cast<int>(std::lround(kTileSize * viewport.h / kAuthoredHeight)));
    double open = coverOpenBoxes(0, n);
    int looks = 0;
    double lookAfter = kLookAfter;
    for (int first = 0; first < n;) {
        // The batch ends once it covers the open tiles kLookAfter times over,
        // unless what follows is not worth another look.
        int end = n;
        if (looks < kMaxLooks) {
            for (int i = first + 1; i < n; ++i) {
                if (openCover_[first] - openCover_[i] >= lookAfter * open) {
                    if (openCover_[i] >= kLookWorth * std::max(open, kLookFloor * viewportPixels)) end = i;
                    break;
                }
            }
        }
        if (!looked && !cut) {
            emitter.draw(first, end);
        } else if (!looked) {
            for (int i = first; i < end; ++i) drawInside(emitter, i, viewport, cut);
        } else {
            for (const PixelBox& box : tiles_.openBoxes()) {
                setScissor(box);
                for (int i = first; i < end; ++i) drawInside(emitter, i, box, cut);
            }
        }
        first = end;
        if (first >= n) break;
        readOpenBoxes();
        ++looks;
        report_.looks = looks;
        report_.openPixels = tiles_.openPixels();
        if (tiles_.openBoxes().empty()) break;  // all saturated: nothing left to change
        // A look that closed little: the next one waits for twice as much.
        if (static_cast<double>(tiles_.openPixels()) > (1.0 - kLookGain) * open) lookAfter *= 2.0;
        if (!scissorOn) glEnable(GL_SCISSOR_TEST);
        scissorOn = true;
        looked = true;
        open = coverOpenBoxes(first, n);
    }
    if (cut) setMinFilter(minFilter_);
    if (scissorOn) {
        glDisable(GL_SCISSOR_TEST);
        glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
        // The current colour the plain draw leaves (its last particle's),
        // whichever particles were left out here.
        glColor4f(1.0f, 1.0f, 1.0f, emitter.particle(n - 1).life / emitter.life());
    }
}

void ParticleSystem::addEmitter(ParticleEmitter& emitter) {
    if (count_ < kCapacity) emitters_[count_++] = &emitter;
}

void ParticleSystem::update(float t) {
    for (int i = 0; i < count_; ++i) emitters_[i]->update(t);
}

void ParticleSystem::draw() {
    for (int i = 0; i < count_; ++i) {
        if (skipSaturated_) {
            skipping_.draw(*emitters_[i]);
        } else {
            emitters_[i]->draw();
        }
    }
}

}  // namespace gfx
