/*
 * Simulates and draws rising, fading particles held in fixed arrays. An emitter is configured by
 * its setters, filled by spawn, then stepped by update and drawn by draw, which derives both
 * opacity and size from the remaining life. ParticleSystem forwards the same t to its emitters,
 * and each of them decides from its own last step time whether to advance.
 */
#include "gfx/Particles.h"

#include "gfx/Random.h"
#include "platform/Gl.h"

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

void ParticleEmitter::draw() const {
    // Nothing to fade against: a full life of 0 draws nothing.
    if (life_ == 0.0f) return;
    for (int i = 0; i < count_; ++i) {
        const Particle& p = pool_[i];
        // With life 10 and size 2, a particle with 5 left gets f = 0.5 and g = 1. Lowering life_
        // after spawn can push f above 1 until the particle is reborn.
        const float f = p.life / life_;
        const float g = p.size * f;
        glColor4f(1.0f, 1.0f, 1.0f, f);
        // The corners go in zigzag order, right then left, upper pair before lower, so four strip
        // vertices make one square.
        glBegin(GL_TRIANGLE_STRIP);
        // A square facing the z axis...
        glTexCoord2f(1.0f, 1.0f); glVertex3f(p.x + g, p.y + g, p.z);
        glTexCoord2f(0.0f, 1.0f); glVertex3f(p.x - g, p.y + g, p.z);
        glTexCoord2f(1.0f, 0.0f); glVertex3f(p.x + g, p.y - g, p.z);
        glTexCoord2f(0.0f, 0.0f); glVertex3f(p.x - g, p.y - g, p.z);
        // ...then one facing the x axis, joined to it by two triangles of the strip.
        glTexCoord2f(1.0f, 1.0f); glVertex3f(p.x, p.y + g, p.z + g);
        glTexCoord2f(0.0f, 1.0f); glVertex3f(p.x, p.y + g, p.z - g);
        glTexCoord2f(1.0f, 0.0f); glVertex3f(p.x, p.y - g, p.z + g);
        glTexCoord2f(0.0f, 0.0f); glVertex3f(p.x, p.y - g, p.z - g);
        glEnd();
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
    for (int i = 0; i < count_; ++i) emitters_[i]->draw();
}

}  // namespace gfx
