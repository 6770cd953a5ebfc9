#include "gfx/Particles.h"

#include "gfx/Random.h"
#include "platform/Gl.h"

#include <algorithm>
#include <cmath>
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
    // Returning before lastUpdate_ changes lets short intervals add up: with calls 0.004 s apart,
    // the third one after a step sees about 0.012 and advances. The negated test also returns when
    // d is NaN.
    if (!(static_cast<double>(d) > kUpdateInterval)) return;
    lastUpdate_ = t;
    // A step of 0.02 s at decay 50 costs each particle 1 life unit.
    const float loss = d * decay_;
    for (int i = 0; i < count_; ++i) {
        Particle& p = pool_[i];
        p.life -= loss;
        if (p.life <= 0.0f) {
            // Rebirth leaves out the offset that spawn adds, and restores the full life without a
            // random factor, so the staggering comes from the first lives alone.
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
    // The texture coordinates of the corners, the same for both squares.
    static constexpr float kCornerTexCoords[4][2] = {{1.0f, 1.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    const int last = end < count_ ? end : count_;
    for (int i = first < 0 ? 0 : first; i < last; ++i) {
        float c[8][3];
        corners(i, c);
        glColor4f(1.0f, 1.0f, 1.0f, pool_[i].life / life_);
        glBegin(GL_TRIANGLE_STRIP);
        // Through the scalar calls, which the web build's layer takes over.
        for (int k = 0; k < 8; ++k) {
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
    bool scissored = false;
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
        if (!scissored) {
            emitter.draw(first, end);
        } else {
            for (const PixelBox& box : tiles_.openBoxes()) {
                glScissor(box.x, box.y, box.w, box.h);
                for (int i = first; i < end; ++i) {
                    if (overlaps(footprints_[i], box)) emitter.draw(i, i + 1);
                }
            }
        }
        first = end;
        if (first >= n) break;
        readOpenBoxes();
        ++looks;
        report_ = Report{looks, tiles_.openPixels()};
        if (tiles_.openBoxes().empty()) break;  // all saturated: nothing left to change
        // A look that closed little: the next one waits for twice as much.
        if (static_cast<double>(tiles_.openPixels()) > (1.0 - kLookGain) * open) lookAfter *= 2.0;
        if (!scissored) glEnable(GL_SCISSOR_TEST);
        scissored = true;
        open = coverOpenBoxes(first, n);
    }
    if (scissored) {
        glDisable(GL_SCISSOR_TEST);
        glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
        // The current colour the plain draw leaves (its last particle's),
        // whichever particles were left out here.
        glColor4f(1.0f, 1.0f, 1.0f, emitter.particle(n - 1).life / emitter.life());
    }
}

void ParticleSystem::addEmitter(ParticleEmitter& emitter) {
    // An emitter added twice is drawn twice but steps once per t, since its second update finds d
    // = 0.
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
