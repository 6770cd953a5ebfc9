#include "scenes/SceneGreets.h"

#include "gfx/Picture.h"
#include "gfx/Random.h"
#include "gfx/Trig.h"
#include "platform/Gl.h"
#include "render/DrawContext.h"
#include "render/RunState.h"
#include "scenes/FixedCamera.h"
#include "scenes/FlatPass.h"

#include <cmath>
#include <numbers>

namespace scenes {
namespace {

constexpr float kOverlayWidth = 640.0f;
constexpr float kOverlayHeight = 480.0f;
constexpr float kOverlayLineDepth = 0.15f;  // visible only through the base frustum
constexpr float kOverlayLineEnd = 100.0f;
constexpr float kOverlayLineColour[4] = {1.0f, 0.0f, 0.0f, 1.0f};
constexpr double kStartSpread = 0.6;        // start place: r x window size x 0.6

// The fixed low camera: eye, target, near, far, field of view.
constexpr FixedCamera kCamera = {{400.0f, 10.0f, 10.0f}, {-100.0f, 0.1f, -100.0f}, 1.0f, 10000.0f, 45.0f};

constexpr float kOuterDiscColour[3] = {0.2f, 0.2f, 0.2f};
constexpr float kInnerDiscColour[3] = {0.6f, 0.0f, 0.0f};
constexpr float kRingColour[3] = {0.7f, 0.7f, 0.7f};
constexpr int kCircleSegments = 32;  // 33 vertices: the first one closes the circle
constexpr float kMarkerRadius = 50.0f;
constexpr float kInnerDisc = 0.9f;
constexpr float kRingSpacing = 0.125f;
constexpr float kRingScale = 0.85f;
constexpr float kJitter = 4.0f;
constexpr float kOuterRing = 2.0f;
constexpr GLint kStippleFactor = 2;  // picture pixels per pattern bit
constexpr GLushort kStipplePattern = 0xCCCC;

// The angle and its sine and cosine are doubles (gfx::sine, the same on every
// system), the vertex a float sum.
void circleVertices(float cx, float cz, float r) {
    for (int k = 0; k <= kCircleSegments; ++k) {
        const double theta = (k % kCircleSegments) * 2.0 * std::numbers::pi / kCircleSegments;
        glVertex3f(cx + r * static_cast<float>(gfx::sine(theta)), 0.0f,
                   cz + r * static_cast<float>(gfx::cosine(theta)));
    }
}

// Circles set no colour: they use the current one.
void disc(float cx, float cz, float r) {
    glBegin(GL_POLYGON);
    circleVertices(cx, cz, r);
    glEnd();
}

void dashedRing(const gfx::Picture& picture, float cx, float cz, float r) {
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(picture.stippleFactor(kStippleFactor), kStipplePattern);
    glBegin(GL_LINE_STRIP);
    circleVertices(cx, cz, r);
    glEnd();
    glDisable(GL_LINE_STIPPLE);
}

// The marker at (cx, 0, cz) with size s and alpha a; the inner rings'
// centres are moved by the step's jitter.
void drawMarker(const gfx::Picture& picture, float cx, float cz, float s, float a, const float* jitterX,
                const float* jitterZ) {
    const float radius = kMarkerRadius * s;
    glColor4f(kOuterDiscColour[0], kOuterDiscColour[1], kOuterDiscColour[2], a);
    disc(cx, cz, radius);
    const float inner = kInnerDisc * radius;
    glColor4f(kInnerDiscColour[0], kInnerDiscColour[1], kInnerDiscColour[2], a);
    disc(cx, cz, inner);
    glColor4f(kRingColour[0], kRingColour[1], kRingColour[2], a);
    for (int i = 0; i < SceneGreets::kRingCount; ++i) {
        dashedRing(picture, cx + jitterX[i], cz + jitterZ[i],
                   static_cast<float>(i) * kRingSpacing * inner * kRingScale);
    }
    dashedRing(picture, cx, cz, kOuterRing * radius);
}

}  // namespace

void SceneGreets::setMarkerForTesting(float x, float z, float phase) {
    markerX_ = x;
    markerZ_ = z;
    markerPhase_ = phase;
}

void SceneGreets::init() {
    const double width = context().getWidth();
    const double height = context().getHeight();
    gfx::Random& random = context().runState().random();
    // Each group draws x, z, a value nothing reads, and the phase, in this
    // order; the later scenes' draws depend on all 80 being taken. The start
    // place r x size x 0.6 is computed in double and stored as a float; its
    // precision is free and stays so.
    for (int group = 0; group < kInitGroups; ++group) {
        const float x = static_cast<float>(random.next() * width * kStartSpread);
        const float z = static_cast<float>(random.next() * height * kStartSpread);
        random.next();
        const float phase = random.next();
        if (group == 0) setMarkerForTesting(x, z, phase);
    }
    initEffects();
}

void SceneGreets::updateMarker(float t) {
    gfx::Random& random = context().runState().random();
    float stepX = 0.0f;
    float stepPhase = 0.0f;
    if (static_cast<double>(t) > kStartDelay) {
        stepX = kStepX;
        stepPhase = kPhaseStep;
    }
    float x = markerX_ + stepX;
    float z = markerZ_;
    if (x < kLeftLimit) {
        x = kRightStart;
        const float r1 = random.next();
        const float r2 = random.next();
        z = kRangeZ * r1 - kRangeZ * r2;
    }
    markerPhase_ += stepPhase;
    // Strictly above 1: a phase of exactly 1 carries on. The restart's place
    // replaces a wrap made in the same frame.
    if (markerPhase_ > 1.0f) {
        const float r1 = random.next();
        const float r2 = random.next();
        const float r3 = random.next();
        const float r4 = random.next();
        x = kRangeX * r1 - kRangeX * r2;
        z = kRangeZ * r3 - kRangeZ * r4;
        markerPhase_ = 0.0f;
    }
    markerX_ = x;
    markerZ_ = z;
}

void SceneGreets::step(float t) {
    updateMarker(t);
    // Two new draws per inner ring on every step, z's before x's.
    gfx::Random& random = context().runState().random();
    for (int i = 0; i < kRingCount; ++i) {
        const float r1 = random.next();
        const float r2 = random.next();
        jitterX_[i] = kJitter * r2;
        jitterZ_[i] = kJitter * r1;
    }
}

void SceneGreets::draw(float) {
    {
        // Overlay pass.
        const FlatPass flat(context(), kOverlayWidth, kOverlayHeight);
        glNormal3f(0.0f, 0.0f, 1.0f);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
        context().drawAxes();
        glColor4fv(kOverlayLineColour);
        glBegin(GL_LINES);
        glVertex3f(0.0f, 0.0f, kOverlayLineDepth);
        glVertex3f(kOverlayLineEnd, kOverlayLineEnd, kOverlayLineDepth);
        glEnd();
        // Blending stays off for the whole 3D part: the marker's alpha is sent
        // but does not blend.
        glDisable(GL_BLEND);
    }

    // The camera's view lives in the projection matrix; the modelview is
    // pushed without being reloaded.
    beginFixedCameraPass(kCamera);

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(markerX_, 0.0f, markerZ_);
    context().drawAxes();
    drawMarker(context().picture(), 0.0f, 0.0f, markerPhase_, 1.0f - markerPhase_, jitterX_, jitterZ_);

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    // Left on purpose: the projection matrix stays the current matrix mode.
}

}  // namespace scenes
