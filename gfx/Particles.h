// Particle emitters: a fixed pool of up to 800 particles that rise from an
// origin, shrink and fade over their life and are reborn at the origin when
// their life runs out, each drawn as two crossed textured squares; and a
// system that updates and draws up to five emitters together.
//
// Units: life is in "life units", decay is life units lost per SECOND of music
// time, while the rise (the offset's y) is per UPDATE STEP. Updates happen at
// most once per 0.01 s of t, so the rise depends on the frame rate.
//
// Nothing is allocated per particle or per frame: the pool lives inside the
// emitter object.
#pragma once

#include "gfx/SaturatedTiles.h"
#include "gfx/Vec3.h"

#include <cstdint>
#include <vector>

namespace gfx {

class Random;

struct Particle {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float life = 0.0f;  // remaining life, in life units
    float size = 0.0f;  // half-width of the squares at full life
};

class ParticleEmitter {
public:
    static constexpr int kCapacity = 800;
    static constexpr float kDefaultDecay = 50.0f;      // life units per second
    static constexpr double kUpdateInterval = 0.01;    // seconds; a step needs more than this

    // Empty: no particles, decay 50. Origin, offset, life and size start at 0
    // until their setters run (an emitter spawned before setOffset starts its
    // particles at the origin).
    ParticleEmitter() = default;
    virtual ~ParticleEmitter() = default;

    void setOrigin(Vec3 v);                      // where particles are reborn
    void setOffset(float x, float y, float z);   // added to the origin at spawn; y is the rise per step
    void setLife(float value);                   // full life; later fading and rebirths use the new value
    void setSize(float value);                   // size given to particles at spawn
    void setDecay(float value);                  // life units lost per second

    // Fills the pool: the count becomes n, at most 800; each particle starts at
    // origin + offset with the emitter's size and a life of random.next() x
    // life (drawn once per particle in index order, which staggers the
    // rebirths). A negative n leaves a negative count: nothing is updated or
    // drawn. Returns n unchanged.
    int spawn(int n, Random& random);

    // Advances the particles when more than 0.01 s of t passed since this
    // emitter's last step (the first call only records t; t going backwards
    // changes nothing). Each particle loses d x decay life; one that reaches 0
    // or less is reborn at the origin with the full life and does not rise in
    // that step; the others rise by the offset's y.
    void update(float t);

    // One triangle strip of 8 vertices per particle in colour (1, 1, 1, f),
    // f = remaining life / life, half-width size x f: a square facing the z
    // axis and one facing the x axis, texture coordinates 0..1 across each.
    // Binds no texture and sets no blending or depth state. With a full life
    // of 0 nothing is drawn (there is no fading to compute).
    void draw() const;
    // The particles from `first` to before `end` (within the count) as draw()
    // draws them.
    void draw(int first, int end) const;
    // The eight corners draw() gives particle i, in strip order (x, y, z).
    void corners(int i, float out[8][3]) const;

    int particleCount() const { return count_; }
    const Particle& particle(int i) const { return pool_[i]; }  // 0 <= i < min(count, 800)
    Vec3 origin() const { return Vec3(originX_, originY_, originZ_, 1.0f); }
    Vec3 offset() const { return Vec3(offsetX_, offsetY_, offsetZ_, 1.0f); }
    float life() const { return life_; }
    float size() const { return size_; }
    float decay() const { return decay_; }
    float lastUpdateTime() const { return lastUpdate_; }

private:
    static constexpr float kNoUpdateYet = -1.0f;

    int count_ = 0;
    Particle pool_[kCapacity];
    float originX_ = 0.0f, originY_ = 0.0f, originZ_ = 0.0f;
    float offsetX_ = 0.0f, offsetY_ = 0.0f, offsetZ_ = 0.0f;
    float life_ = 0.0f;
    float size_ = 0.0f;
    float decay_ = kDefaultDecay;
    // Kept per emitter, so several emitters updated at the same t all advance.
    float lastUpdate_ = kNoUpdateYet;
};

// Draws an emitter's particles byte for byte as ParticleEmitter::draw() does
// under additive blending, leaving out the fragments that land where the
// picture is already saturated (gfx/SaturatedTiles.h): in a view inside a
// dense trail, hundreds of squares cover the whole picture and most of it
// reaches white long before the last one is drawn.
//
// The particles are drawn in index order, in batches. When the squares would
// cover the viewport several times over (a CPU estimate from their projected
// corners, so that a frame of small particles pays only that estimate), the
// picture is read back after each batch (a look: the driver finishes what was
// drawn before it) and the following batches are drawn only over the open
// tiles, once per open rectangle under the scissor, each particle only where
// its projected corners reach. A batch ends once it has covered the open
// tiles a few times over; looks that close little come ever further apart.
// Anything under which a saturated pixel could still change (no blending or
// another blend, depth or stencil test, a logic op, a scissor already set, a
// buffer other than 8 bits per channel or not the one drawn into) draws the
// plain way. Scissor, read buffer and pack alignment are set and put back
// here.
class SaturationSkippingDraw {
public:
    // A look at the picture once the particles drawn since the last one
    // cover the open tiles this many times over...
    static constexpr double kLookAfter = 1.5;
    // ...when those still to draw cover them at least this many times over,
    // and at least kLookWorth times this share of the viewport (a look reads
    // and scans the open tiles: over a small open area it costs more than
    // the fragments it saves).
    static constexpr double kLookWorth = 3.0;
    static constexpr double kLookFloor = 0.5;
    static constexpr int kMaxLooks = 12;  // per draw
    // The tiles' side, in pixels of a picture kAuthoredHeight high.
    static constexpr double kTileSize = 12.0;
    static constexpr double kAuthoredHeight = 480.0;
    // A look that closes less than this share of the open pixels doubles
    // the cover the next one waits for.
    static constexpr double kLookGain = 0.05;

    void draw(const ParticleEmitter& emitter);

    // What the last draw did: how often it read the picture back, and the
    // pixels still open after the last read (the viewport's when it never
    // read).
    struct Report {
        int looks = 0;
        long long openPixels = 0;
    };
    const Report& lastDraw() const { return report_; }

private:
    bool stateAllowsSkipping() const;
    // Window-pixel bounds of particle i's corners, or the viewport when a
    // corner lies at or behind the eye; empty when off the viewport.
    // `fill`: the share of the box its triangles' projected area can cover.
    PixelBox footprint(const ParticleEmitter& emitter, int i, const float mvp[16], const PixelBox& viewport,
                       float& fill) const;
    // Reads the open tiles back and closes those now saturated.
    void readOpenBoxes();
    // Fills openCover_ from `first` to n for the current open boxes; returns
    // the pixels they hold.
    double coverOpenBoxes(int first, int n);

    PixelBox footprints_[ParticleEmitter::kCapacity];
    float fill_[ParticleEmitter::kCapacity] = {};
    double openCover_[ParticleEmitter::kCapacity + 1] = {};  // open pixels covered from particle i on
    std::vector<std::uint8_t> pixels_;                       // one open box's read-back
    SaturatedTiles tiles_;
    Report report_;
};

// Up to five emitters, updated and drawn in the order added. The emitters are
// not owned and must outlive the system.
class ParticleSystem {
public:
    static constexpr int kCapacity = 5;

    ParticleSystem() = default;
    virtual ~ParticleSystem() = default;

    // Appends the emitter while fewer than five are held; otherwise does nothing.
    void addEmitter(ParticleEmitter& emitter);
    virtual void update(float t);
    virtual void draw();
    // Whether draw() leaves out the fragments on saturated pixels
    // (SaturationSkippingDraw; the same bytes either way). Off unless set.
    void setSkipSaturated(bool skip) { skipSaturated_ = skip; }

    int emitterCount() const { return count_; }
    ParticleEmitter* emitter(int i) const {
        return i >= 0 && i < kCapacity && i < count_ ? emitters_[i] : nullptr;
    }

private:
    int count_ = 0;
    ParticleEmitter* emitters_[kCapacity] = {};
    bool skipSaturated_ = false;
    SaturationSkippingDraw skipping_;
};

}  // namespace gfx
