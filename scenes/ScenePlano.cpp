#include "scenes/ScenePlano.h"

#include "gfx/AseLineReader.h"
#include "gfx/AssetSource.h"
#include "gfx/Camera.h"
#include "gfx/Picture.h"
#include "gfx/Projection.h"
#include "gfx/Random.h"
#include "gfx/TexturedCube.h"
#include "gfx/Tga.h"
#include "gfx/Trig.h"
#include "platform/Gl.h"
#include "render/DrawContext.h"
#include "render/RunState.h"
#include "scenes/FlatPass.h"

#include <cmath>
#include <iterator>

namespace scenes {


namespace {

// ---- Setup ----------------------------------------------------------------

constexpr float kEmitterLife = 600.0f;
constexpr float kEmitterSize = 20.0f;
constexpr int kEmitterParticles = 800;
constexpr float kEmitterOffsetY = 1.0f;
constexpr float kEmitterDecay = 150.0f;  // life units per second

// ---- Steps ----------------------------------------------------------------

// Step intervals in seconds of music time. A step is due when more than its
// interval has passed since the step was last taken. The difference of the
// two float times is a float; the intervals are double constants like the
// other time thresholds (as floats they would give the same answer: both
// round below the decimal, so no float difference lies between the two).
constexpr double kFastStep = 0.02;  // camera, ribbon growth, copies, particles
constexpr double kSlowStep = 0.03;  // zoom, roll, flash fade

bool stepDue(float stepTime, float t, double interval) { return static_cast<double>(t - stepTime) > interval; }

// Takes the step when it is due: records t and answers true.
bool takeStep(float& stepTime, float t, double interval) {
    if (!stepDue(stepTime, t, interval)) return false;
    stepTime = t;
    return true;
}

// Time thresholds, seconds (double precision, compared with t widened).
constexpr double kPathBFrom = ScenePlano::kCameraPathBFrom;  // camera on path B from here ...
constexpr double kPathBUntil = 135.151;    // ... until here; path A otherwise
constexpr double kRollZFrom = 78.26;       // roll about z inside (78.26, 92.473)
constexpr double kRollZUntil = 92.473;
constexpr double kRollZLateFrom = 163.59;  // and after 163.59; about x otherwise
constexpr double kZoomFrom = 106.971;
constexpr double kRibbonGoneFrom = 49.765;  // width 0, ribbon fading, copies fading
constexpr double kRibbonGoneUntil = 106.0;
constexpr double kRibbonFadeUntil = 106.702;
constexpr double kRibbonEnd = 192.235;      // ribbon, copies and ring groups end; year picture
constexpr double kCopiesFrom = 7.151;
constexpr double kCopiesUntil = 64.04;
constexpr double kCopiesLateFrom = 135.151;
constexpr double kRingGroupsFrom = 21.362;
constexpr double kMidSection = 49.795;      // rings, particles, squares and lines switch here
constexpr double kRingSwarmUntil = 64.04;
constexpr double kRingGroupsLateFrom = 163.59;
constexpr double kParticlesCircleFrom = 35.6;
constexpr double kParticlesLineUntil = 92.0;
constexpr double kSquaresUntil = 106.702;
constexpr double kLinesUntil = 135.151;
constexpr double kCubesFrom = 106.702;
constexpr double kCubesUntil = 166.59;
constexpr double kCubesShrinkFrom = 161.59;
constexpr double kCubesStretchFrom = 135.151;
constexpr double kPictureTraceFrom = 106.702;
constexpr double kPictureSunFrom = 120.0;
constexpr double kPictureLayer2From = 135.151;
constexpr double kPictureLayersFrom = 149.339;
constexpr double kPictureLightFrom = 163.235;
constexpr double kPictureYearFrom = ScenePlano::kYearPictureFrom;
constexpr double kOverlayHiddenFrom = 49.795;  // the picture is hidden for 49.795 <= t <= 106.72
constexpr double kOverlayHiddenUntil = 106.72;

// Camera.
constexpr float kNear = 1.0f;
constexpr float kFar = 10000.0f;
constexpr float kTarget = 0.1f;  // target (0.1, 0.1, 0.1)
constexpr float kBaseFov = 45.0f;
constexpr float kZoomStep = 0.55f;
constexpr float kRollStep = 1.0f;
constexpr float kRollKick = 7.0f;

// Light ribbon.
constexpr float kRibbonGrowth = 0.0025f;
constexpr float kRibbonShrinkBase = 20.0f;
constexpr float kRibbonEndDivisor = 5.0f;
constexpr float kRibbonReach = 1000.0f;

// Flying copies.
constexpr float kCopyStep = 6.0f;

// Rings.
constexpr float kRingGroupWidthBase = 40.0f;  // divided (as an integer) by the group count
constexpr float kRingOuterFactor = 0.85f;
constexpr int kRingSlices = 32;
constexpr int kRingLoops = 1;
constexpr float kRingSweepExtra = 15.0f;  // sweep = start angle + 15
constexpr float kRingAngleWrap = 345.0f;
constexpr float kRingAngleRingStep = 15.0f;
constexpr float kRingAngleSpeed = 100.0f;
constexpr float kRingAngleGroupStep = 20.0f;
constexpr float kRingFacing = 90.0f;  // degrees about y: the rings face along x
constexpr float kRingRed = 0.0f, kRingGreen = 0.635f, kRingBlue = 0.894f;
constexpr unsigned kSwarmFactor = 16;  // swarm rings = rings per group x 16
constexpr float kSwarmPhaseStep = 20.0f;
constexpr float kSwarmRadiusFactor = 0.25f;

// Particles.
constexpr float kParticleStep = 10.0f;
constexpr float kCircleSpeed = 2.0f;  // radians per second

// Rotating squares.
constexpr int kSquareCount = 100;
constexpr float kSquareSpacing = 10.0f;
constexpr float kSquareSpeed = 20.0f;
constexpr float kSquareSizeFactor = 0.25f;
constexpr float kSquareMinHalfSize = 5.0f;

// Fan of lines.
constexpr int kLineCount = 40;
constexpr float kLineRadiusExtra = 10.0f;
constexpr float kLineWidth = 0.25f;  // stays after the scene; picture pixels
constexpr float kPointSize = 1.0f;   // picture pixels
constexpr float kLineColour[4] = {0.0f, 0.5f, 0.75f, 0.5f};

// Cube grid.
constexpr int kCubesPerAxis = 8;
constexpr float kCubeGridStart = -128.0f;
constexpr float kCubeSpacing = 32.0f;
constexpr float kCubeGridColour[4] = {0.0f, 0.5f, 0.75f, 0.5f};
constexpr float kCubeColour[4] = {1.0f, 0.0f, 0.267f, 0.5f};
constexpr float kCubeSizeWrap = 10.0f;
constexpr float kCubeSizeBase = 2.0f;
constexpr float kCubeWave = 2.0f;
constexpr float kCubeShrinkDivisor = 10.0f;
constexpr float kCubeStretchDivisor = 2.0f;  // q = 135.151 / (2t)

// Overlay.
constexpr float kOverlayWidth = 640.0f;
constexpr float kOverlayHeight = 480.0f;
constexpr float kOverlayDepth = 0.15f;
constexpr float kFlashFade = 0.05f;
constexpr int kSelectorCycle = 3;  // selector = selector mod 3 + 2
constexpr int kSelectorBase = 2;

struct TexturedVertex {
    float s, t;
    float x, y, z;
};

// The overlay picture: the whole 640 x 480 box.
constexpr TexturedVertex kPictureQuad[4] = {
    {0, 0, -320, -240, kOverlayDepth},
    {1, 0, 320, -240, kOverlayDepth},
    {1, 1, 320, 240, kOverlayDepth},
    {0, 1, -320, 240, kOverlayDepth},
};

// The letterbox bars, a little wider than the box.
constexpr float kBars[2][4][2] = {
    {{-340, 200}, {340, 200}, {340, 250}, {-340, 250}},
    {{-340, -250}, {340, -250}, {340, -200}, {-340, -200}},
};

// add-blend: (one, one); alpha-add-blend: (source alpha, one).
void addBlend() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
}
void alphaAddBlend() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
}

bool inside(double t, double from, double until) { return from < t && t < until; }

// Arithmetic of the frame: the numbers of the steps are 32-bit floats, so
// products and sums of t, the state and the fixed numbers are float ones; a
// time threshold that enters a formula (49.765 / t, t - 135.151, 161.59 / ...)
// is a double constant and carries the rest of that formula into double,
// rounded to a float where the result is stored. Sines and cosines take and
// give floats through gfx::sine / gfx::cosine, which round alike on every
// system (the C libraries' sinf differ in the last bit on some of this
// scene's arguments, t + 28 at t = 50.2 among them). fmod is exact in either
// precision.

}  // namespace

const char* ScenePlano::textureFileName(Texture which) {
    const int i = static_cast<int>(which);
    return i >= 0 && i < kTextureCount ? kTextureFiles[i] : "";
}

ScenePlano::FrameState& ScenePlano::state() const { return context().runState().shared<FrameState>(); }

const ScenePlano::FrameState& ScenePlano::frameState() const { return state(); }

ScenePlano::~ScenePlano() {
    // A timeline replaced by a fresh one takes its textures along.
    for (gfx::TgaTexture& texture : textures_) gfx::releaseTexture(texture);
}

void ScenePlano::init() {
    copyCount_ = kCopyCount;
    gfx::AssetSource& assets = context().assets();
    objectScene_.loadScene(assets.readText(kObjectSceneFile));
    // Without an object there is nothing to draw as a copy: the flying copies
    // are skipped (render checks again).
    if (gfx::AseObject* object = objectScene_.getObject(0)) object->setLineMode(false);

    spreadY_ = kSpreadY;
    spreadZ_ = kSpreadZ;
    corridorHalfLength_ = kCorridorHalfLength;
    gfx::Random& random = context().runState().random();
    for (unsigned i = 0; i < copyCount_; ++i) {
        // Six draws in this order: x, then y, then z, each a difference of two.
        CopyPosition& c = copies_[i];
        const float r1 = random.next();
        const float r2 = random.next();
        c.x = corridorHalfLength_ * r1 - corridorHalfLength_ * r2;
        const float r3 = random.next();
        const float r4 = random.next();
        c.y = spreadY_ * r3 - spreadY_ * r4;
        const float r5 = random.next();
        const float r6 = random.next();
        c.z = spreadZ_ * r5 - spreadZ_ * r6;
    }

    ringGroupCount_ = kRingGroupCount;
    ringsPerGroup_ = kRingsPerGroup;

    emitterPosition_ = gfx::Vec3(-corridorHalfLength_, 0.0f, 0.0f);
    particleSystem_.addEmitter(emitter_);
    particleSystem_.setSkipSaturated(context().runState().skipSaturatedFragments());
    // Spawned before the offset and decay are set: the first positions use
    // the offset the emitter holds until then, and the decay of 150 applies
    // from the first update.
    emitter_.setLife(kEmitterLife);
    emitter_.setSize(kEmitterSize);
    emitter_.setOrigin(emitterPosition_);
    emitter_.spawn(kEmitterParticles, random);
    emitter_.setOffset(0.0f, kEmitterOffsetY, 0.0f);
    emitter_.setDecay(kEmitterDecay);

    // A texture that fails to load keeps its zero record, so render binds
    // texture 0 (the default texture) in its place.
    for (int i = 0; i < kTextureCount; ++i) assets.loadTga(textures_[i], kTextureFiles[i]);

    // A path that cannot be read is named by its path in the folder.
    cameraPathA_.loadPath(assets.readText(kCameraPathAFile), assets.path(kCameraPathAFile).c_str());
    cameraPathB_.loadPath(assets.readText(kCameraPathBFile), assets.path(kCameraPathBFile).c_str());
    lookPath_.loadPath(assets.readText(kLookPathFile), assets.path(kLookPathFile).c_str());

    initEffects();

    // In force for everything drawn afterwards, by every scene and effect.
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
}

void ScenePlano::bindTexture(Texture which) const {
    glBindTexture(GL_TEXTURE_2D, textures_[static_cast<int>(which)].textureName);
}

void ScenePlano::step(float t) {
    const double tw = t;
    FrameState& s = state();

    // Each cue is asked once per step and that one answer is used wherever
    // the step needs it: asking moves the list's forward-only cursor, so a
    // second question at the same step could get another answer (and, while
    // the cursor catches up, skip an event). Cue C is asked in the camera step.
    const bool cueA = cueActive(0, t);
    const bool cueB = cueActive(1, t);

    // Camera on its path, zoom and roll.
    stepCamera(t, cueA);

    // Ribbon width: the first rule that applies.
    if (tw > kRibbonGrowFrom && stepDue(s.ribbonStepTime, t, kFastStep) && tw < kRibbonGoneFrom) {
        if (s.ribbonWidth < s.ribbonWidthLimit) {
            s.ribbonStepTime = t;
            const float w = s.ribbonWidth;
            s.ribbonWidth = w * (w * kRibbonGrowth + 1.0f);
        }
    } else if (inside(tw, kRibbonGoneFrom, kRibbonGoneUntil)) {
        s.ribbonWidth = kRibbonShrinkBase - t;
        if (s.ribbonWidth <= 0.0f) s.ribbonWidth = 0.0f;
    } else if (tw < kRibbonEnd) {
        s.ribbonWidth = s.ribbonWidthLimit;
    } else {
        s.ribbonWidth = static_cast<float>(kRibbonEnd / static_cast<double>(t * kRibbonEndDivisor));
    }

    if (copiesShown(tw)) stepFlyingCopies(t);

    // Ring constants, once for the whole program.
    if (!s.ringConstantsSet) {
        s.ringConstantsSet = true;
        s.ringSpacing = corridorHalfLength_ * 2.0f / static_cast<float>(ringGroupCount_);
        // An integer quotient; a scene rendered before init (no groups) gets 0.
        s.ringWidth = ringGroupCount_ > 0
                          ? static_cast<float>(static_cast<unsigned>(kRingGroupWidthBase) / ringGroupCount_)
                          : 0.0f;
    }

    stepParticles(t);
    stepOverlay(t, cueA, cueB);
}

void ScenePlano::draw(float t) {
    const double tw = t;

    // 1. Depth only; the colour buffer is the effects' business.
    glClear(GL_DEPTH_BUFFER_BIT);

    // 2, 3, 4. Camera, zoom and roll, all in the projection matrix.
    applyCamera(t);

    // 6. Light ribbon.
    drawLightRibbon(t);

    // 7. Flying copies.
    if (copiesShown(tw)) drawFlyingCopies();

    // 9. Ring groups or the ring swarm.
    drawRings(t);

    // 10. Particles.
    drawParticles(t);

    // 11. Rotating squares.
    if (inside(tw, kMidSection, kSquaresUntil)) drawSquares(t);

    // 12. Fan of lines.
    if (inside(tw, kMidSection, kLinesUntil)) drawLines(t);

    // 13. Cube grid.
    if (tw >= kCubesFrom && tw < kCubesUntil) drawCubeGrid(t);

    // 14. End of the 3D pass: the pushes of steps 4 and 3.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();

    // 15. Flash and picture overlay.
    drawOverlay(t);
}

void ScenePlano::stepCamera(float t, bool cueA) {
    const double tw = t;
    FrameState& s = state();

    const bool onPathB = tw >= kPathBFrom && tw < kPathBUntil;
    const gfx::Path& path = onPathB ? cameraPathB_ : cameraPathA_;
    if (takeStep(s.cameraStepTime, t, kFastStep)) {
        ++s.cameraIndex;
        // The index equal to the point count is kept: it gives the last point.
        if (s.cameraIndex > static_cast<unsigned>(path.getPointCount())) s.cameraIndex = 0;
    }
    // An empty path leaves the eye at the default (see the header).
    gfx::Vec3 eye(kEmptyPathEyeX, kEmptyPathEyeY, kEmptyPathEyeZ);
    path.getPoint(static_cast<int>(s.cameraIndex), eye);
    s.eye = eye;

    const bool cueC = cueActive(2, t);  // the step's one question of cue C
    if (cueC) s.zoom = 0.0f;
    if (tw > kZoomFrom && takeStep(s.zoomStepTime, t, kSlowStep)) s.zoom += kZoomStep;

    float a = s.rollAngle;
    if (takeStep(s.rollStepTime, t, kSlowStep)) {
        a += kRollStep;
        if (s.rollSpeed > 0.0f) s.rollSpeed *= 0.5f;
    }
    if (cueA) s.rollSpeed = kRollKick;  // the answer asked at the top of the step
    s.rollAngle = a + s.rollSpeed;
}

void ScenePlano::applyCamera(float t) const {
    const double tw = t;
    const FrameState& s = state();
    gfx::Camera camera;
    camera.setNearFar(kNear, kFar);
    camera.setPosition(s.eye);
    camera.setTarget(kTarget, kTarget, kTarget);
    camera.setFov(kBaseFov + s.zoom);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    camera.apply();
    glMatrixMode(GL_PROJECTION);
    // Multiplied after the look-at: the world turns about an axis through the
    // world origin.
    if (inside(tw, kRollZFrom, kRollZUntil) || tw > kRollZLateFrom) {
        glRotatef(s.rollAngle, 0.0f, 0.0f, 1.0f);
    } else {
        glRotatef(s.rollAngle, 1.0f, 0.0f, 0.0f);
    }
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void ScenePlano::drawLightRibbon(float t) const {
    const double tw = t;
    addBlend();
    const float alpha = tw > kRibbonGoneFrom && tw <= kRibbonFadeUntil ? static_cast<float>(kRibbonGoneFrom / tw) : 1.0f;
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    const float h = state().ribbonWidth * 0.5f;
    if (tw < kRibbonEnd) {
        // Left bound afterwards: from 163.235 s the overlay shows this texture.
        glEnable(GL_TEXTURE_2D);
        bindTexture(Texture::Light);
        const float r = kRibbonReach;
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0); glVertex3f(-r, -h, 0);
        glTexCoord2f(1, 0); glVertex3f(-r, h, 0);
        glTexCoord2f(1, 1); glVertex3f(r, h, 0);
        glTexCoord2f(0, 1); glVertex3f(r, -h, 0);
        glTexCoord2f(0, 0); glVertex3f(-r, 0, -h);
        glTexCoord2f(1, 0); glVertex3f(-r, 0, h);
        glTexCoord2f(1, 1); glVertex3f(r, 0, h);
        glTexCoord2f(0, 1); glVertex3f(r, 0, -h);
        glEnd();
    }
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
}

bool ScenePlano::copiesShown(double tw) {
    return inside(tw, kCopiesFrom, kCopiesUntil) || inside(tw, kCopiesLateFrom, kRibbonEnd);
}

namespace {
// The model's alpha after one more copy at t: multiplied again for every
// copy and every step before 135.151 s, so the copies fade out within a few
// steps; from then on every copy puts it back to 1.
float nextCopyAlpha(float alpha, double tw) {
    return tw < kCopiesLateFrom ? static_cast<float>(static_cast<double>(alpha) * kRibbonGoneFrom / tw) : 1.0f;
}
}  // namespace

void ScenePlano::stepFlyingCopies(float t) {
    const double tw = t;
    FrameState& s = state();
    gfx::Random& random = context().runState().random();
    gfx::AseObject* object = objectScene_.getObject(0);
    // Without d_paralel.ASE (or an object in it) the copies are skipped
    // whole: they neither move nor draw random numbers.
    if (object == nullptr) return;

    const float step = takeStep(s.copyStepTime, t, kFastStep) ? kCopyStep : 0.0f;
    for (unsigned i = 0; i < copyCount_; ++i) {
        CopyPosition& c = copies_[i];
        c.x -= step;
        if (c.x < -corridorHalfLength_) {
            c.x = corridorHalfLength_;
            const float r1 = random.next();
            const float r2 = random.next();
            const float r3 = random.next();
            const float r4 = random.next();
            c.y = spreadY_ * r1 - spreadY_ * r2;
            c.z = spreadZ_ * r3 - spreadZ_ * r4;
        }
    }
    copyFade_.applies = tw > kRibbonGoneFrom;
    if (!copyFade_.applies) return;
    // The model keeps the alpha its last copy had; the drawing replays the
    // copies' alphas from the step's first one.
    float colour[4];
    object->getColor(colour);
    copyFade_.firstAlpha = colour[3];
    copyFade_.time = tw;
    float alpha = colour[3];
    for (unsigned i = 0; i < copyCount_; ++i) alpha = nextCopyAlpha(alpha, tw);
    object->setColor(colour[0], colour[1], colour[2], alpha);
}

void ScenePlano::drawFlyingCopies() {
    gfx::AseObject* object = objectScene_.getObject(0);
    if (object == nullptr) return;

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    alphaAddBlend();
    float colour[4];
    object->getColor(colour);
    float alpha = copyFade_.firstAlpha;
    for (unsigned i = 0; i < copyCount_; ++i) {
        const CopyPosition& c = copies_[i];
        glPushMatrix();
        if (copyFade_.applies) {
            alpha = nextCopyAlpha(alpha, copyFade_.time);
            object->setColor(colour[0], colour[1], colour[2], alpha);
        }
        glPushMatrix();
        glTranslatef(c.x, c.y, c.z);
        object->draw();
        glPopMatrix();
        glPopMatrix();
    }
    glDisable(GL_BLEND);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void ScenePlano::drawRing(float innerRadius, float startAngle, float alpha) const {
    glColor4f(kRingRed, kRingGreen, kRingBlue, alpha);
    // The sweep grows with the start angle: s + 15, not a fixed 15.
    gfx::drawPartialDisk(innerRadius, innerRadius + state().ringWidth * kRingOuterFactor, kRingSlices, kRingLoops,
                         startAngle, startAngle + kRingSweepExtra);
}

void ScenePlano::drawRings(float t) const {
    const double tw = t;
    const FrameState& s = state();

    if (inside(tw, kRingGroupsFrom, kMidSection) || inside(tw, kRingGroupsLateFrom, kRibbonEnd)) {
        alphaAddBlend();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        for (unsigned g = 0; g < ringGroupCount_; ++g) {
            glPushMatrix();
            glTranslatef(static_cast<float>(g) * s.ringSpacing - corridorHalfLength_, 0.0f, 0.0f);
            glRotatef(kRingFacing, 0.0f, 1.0f, 0.0f);
            for (unsigned k = 0; k < ringsPerGroup_; ++k) {
                const float alpha = static_cast<float>(k) / static_cast<float>(ringsPerGroup_);
                const float r = static_cast<float>(k) * s.ringWidth + 1.0f;
                const float x = kRingAngleRingStep * static_cast<float>(k) + kRingAngleSpeed * t +
                                kRingAngleGroupStep * static_cast<float>(g);
                drawRing(r, std::fmod(x, kRingAngleWrap), alpha);
            }
            glPopMatrix();
        }
        glDisable(GL_BLEND);
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    } else if (tw >= kMidSection && tw < kRingSwarmUntil) {
        alphaAddBlend();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glPushMatrix();
        glTranslatef(0.0f, 0.0f, 0.0f);
        const unsigned n = ringsPerGroup_ * kSwarmFactor;
        for (unsigned i = 0; i < n; ++i) {
            const float fi = static_cast<float>(i);
            glPushMatrix();
            glTranslatef(gfx::sine(kSwarmPhaseStep * fi + t) * corridorHalfLength_ * 2.0f, 0.0f, 0.0f);
            glRotatef(kRingFacing, 0.0f, 1.0f, 0.0f);
            const float alpha = fi / static_cast<float>(n);
            const float r = fi * s.ringWidth * kSwarmRadiusFactor + 1.0f;
            const float x = kRingAngleRingStep * fi + kRingAngleSpeed * t;
            drawRing(r, std::fmod(x, kRingAngleWrap), alpha);
            glPopMatrix();
        }
        glPopMatrix();
        glDisable(GL_BLEND);
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
}

bool ScenePlano::particlesShown(double tw) {
    return inside(tw, kParticlesCircleFrom, kMidSection) || (tw >= kMidSection && tw < kParticlesLineUntil);
}

void ScenePlano::stepParticles(float t) {
    const double tw = t;
    FrameState& s = state();
    // Taken on every step, whether or not the particles show.
    const float step = takeStep(s.particleStepTime, t, kFastStep) ? kParticleStep : 0.0f;
    if (inside(tw, kParticlesCircleFrom, kMidSection)) {
        s.particleX -= step;
        if (s.particleX < -corridorHalfLength_) s.particleX = corridorHalfLength_;
        emitterPosition_ = gfx::Vec3(s.particleX, gfx::sine(kCircleSpeed * t) * s.ribbonWidth,
                                     gfx::cosine(kCircleSpeed * t) * s.ribbonWidth);
        emitter_.setOrigin(emitterPosition_);
        emitter_.setLife(static_cast<float>(kParticlesCircleFrom / tw * kEmitterLife));
    } else if (tw >= kMidSection && tw < kParticlesLineUntil) {
        emitterPosition_ = gfx::Vec3(static_cast<float>(tw - kMidSection - corridorHalfLength_), 0.0f, 0.0f);
        emitter_.setOrigin(emitterPosition_);
        emitter_.setLife(kEmitterLife);
    }
    if (particlesShown(tw)) particleSystem_.update(t);
}

void ScenePlano::drawParticles(float t) {
    addBlend();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (particlesShown(t)) {
        glEnable(GL_TEXTURE_2D);
        bindTexture(Texture::Particle);
        particleSystem_.draw();
        glDisable(GL_TEXTURE_2D);
    }
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glDisable(GL_BLEND);
}

void ScenePlano::drawSquares(float t) const {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    addBlend();
    glEnable(GL_TEXTURE_2D);
    bindTexture(Texture::Particle);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    for (int i = 0; i < kSquareCount; ++i) {
        const float fi = static_cast<float>(i);
        // fmod keeps the sign of its first argument.
        const float x = std::fmod(kSquareSpacing * fi + kSquareSpeed * t, corridorHalfLength_ * 2.0f) - corridorHalfLength_;
        const float a = fi + t;
        const float yc = gfx::sine(a) * spreadY_;
        const float zc = gfx::cosine(a) * spreadZ_;
        const float h = std::fabs((yc + zc) * kSquareSizeFactor) + kSquareMinHalfSize;
        // No push: the rotations add up from one square to the next.
        glRotatef(a, 1.0f, 0.0f, 0.0f);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0); glVertex3f(x, yc - h, zc - h);
        glTexCoord2f(1, 0); glVertex3f(x, yc - h, zc + h);
        glTexCoord2f(1, 1); glVertex3f(x, yc + h, zc + h);
        glTexCoord2f(0, 1); glVertex3f(x, yc + h, zc - h);
        glEnd();
    }
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void ScenePlano::drawLines(float t) const {
    addBlend();
    glEnable(GL_LINE_SMOOTH);
    // Left at 0.25 picture pixels after the scene.
    glLineWidth(context().picture().lineWidth(kLineWidth));
    glColor4fv(kLineColour);
    glBegin(GL_LINES);
    for (int i = 0; i < kLineCount; ++i) {
        const float a = static_cast<float>(i) + t;
        const float y = gfx::sine(a) * (spreadY_ + kLineRadiusExtra);
        const float z = gfx::cosine(a) * (spreadZ_ + kLineRadiusExtra);
        // From -400 to +800, not to +400.
        glVertex3f(-corridorHalfLength_, y, z);
        glVertex3f(corridorHalfLength_ * 2.0f, y, z);
    }
    glEnd();
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
}

void ScenePlano::drawCubeGrid(float t) const {
    const double tw = t;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    addBlend();
    glColor4fv(kCubeGridColour);
    glPointSize(context().picture().lineWidth(kPointSize));
    glEnable(GL_DEPTH_TEST);
    // 2t is a float product (exact either way); the division is double, by
    // the threshold constant.
    const float q = static_cast<float>(kCubesStretchFrom / static_cast<double>(kCubeStretchDivisor * t));
    for (int i = 0; i < kCubesPerAxis; ++i) {
        const float x = kCubeGridStart + kCubeSpacing * static_cast<float>(i);
        for (int j = 0; j < kCubesPerAxis; ++j) {
            const float y = kCubeGridStart + kCubeSpacing * static_cast<float>(j);
            for (int k = 0; k < kCubesPerAxis; ++k) {
                const float z = kCubeGridStart + kCubeSpacing * static_cast<float>(k);
                const float w = (gfx::cosine(kCubeWave * t + y) + gfx::sine(kCubeWave * t + x)) * kCubeWave;
                glPushMatrix();
                glTranslatef(x, y, z);
                glColor4fv(kCubeColour);
                // Negative below an fmod of -2: the cube turns inside out.
                float s = std::fmod(x + y + z + w, kCubeSizeWrap) + kCubeSizeBase;
                // t x 10 is a float product; only the threshold 161.59 is a
                // double, and the rest of the rule follows it.
                if (tw > kCubesShrinkFrom) {
                    s = static_cast<float>(kCubesShrinkFrom / static_cast<double>(t * kCubeShrinkDivisor) * s);
                }
                glMatrixMode(GL_MODELVIEW);
                glPushMatrix();
                if (tw > kCubesStretchFrom) glScalef(static_cast<float>(tw - kCubesStretchFrom), q, q);
                gfx::drawTexturedCubeArrays(GL_QUADS, s, true);
                glMatrixMode(GL_MODELVIEW);
                glPopMatrix();
                glPopMatrix();
            }
        }
    }
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glDisable(GL_BLEND);
}

void ScenePlano::stepOverlay(float t, bool cueA, bool cueB) {
    const double tw = t;
    FrameState& s = state();

    if (cueB) s.flashLevel = 1.0f;
    if (takeStep(s.flashStepTime, t, kSlowStep) && s.flashLevel > 0.0f) s.flashLevel -= kFlashFade;

    // From 1 the selector runs 3, 2, 4, 3, 2, 4, ... one value per cue step.
    if (cueA) s.pictureSelector = s.pictureSelector % kSelectorCycle + kSelectorBase;

    s.pictureAlpha = s.flashLevel;
    // Shows from the next step.
    if (tw >= kPictureYearFrom) s.flashLevel = static_cast<float>(kPictureYearFrom / tw);
}

void ScenePlano::drawOverlay(float t) const {
    const double tw = t;
    const FrameState& s = state();

    const FlatPass flat(context(), kOverlayWidth, kOverlayHeight);
    alphaAddBlend();
    glEnable(GL_TEXTURE_2D);
    if (tw >= 0.0 && tw < kPictureTraceFrom) {
        bindTexture(Texture::Layer0);
    } else if (tw >= kPictureTraceFrom && tw < kPictureSunFrom) {
        bindTexture(Texture::Trace);
    } else if (tw >= kPictureSunFrom && tw < kPictureLayer2From) {
        bindTexture(Texture::Sun);
    } else if (tw >= kPictureLayer2From && tw < kPictureLayersFrom) {
        bindTexture(Texture::Layer2);
    } else if (tw >= kPictureLayersFrom && tw < kPictureLightFrom) {
        bindTexture(s.pictureSelector == 1 ? Texture::Layer3
                    : s.pictureSelector == 2 ? Texture::Layer4
                                             : Texture::Layer5);
    } else if (tw >= kPictureYearFrom) {
        bindTexture(Texture::Year);
    }
    // From 163.235 to 192.235 s nothing is bound here: the light texture the
    // ribbon bound in this frame serves as the picture.

    const float pictureAlpha = s.pictureAlpha;
    glColor4f(1.0f, 1.0f, 1.0f, pictureAlpha);

    if (tw < kOverlayHiddenFrom || tw > kOverlayHiddenUntil) {
        if (pictureAlpha > 0.0f) {
            // At depth 0.15 the quads lie outside the plain orthographic depth
            // range; they show through the base frustum the overlay is composed with.
            glBegin(GL_QUADS);
            for (const TexturedVertex& v : kPictureQuad) {
                glTexCoord2f(v.s, v.t);
                glVertex3f(v.x, v.y, v.z);
            }
            glEnd();
        } else {
            // The flash has faded (the level ends a hair below 0, which the
            // colour clamps to 0): under (source alpha, one) blending, without
            // depth test, the picture would add exactly nothing to any pixel.
            // Its full-screen pass is saved; the current texture coordinate is
            // left as the quad would have left it.
            const TexturedVertex& last = kPictureQuad[std::size(kPictureQuad) - 1];
            glTexCoord2f(last.s, last.t);
        }
    }

    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);  // left current after the scene
    glBegin(GL_QUADS);
    for (const auto& bar : kBars) {
        for (const auto& corner : bar) glVertex3f(corner[0], corner[1], kOverlayDepth);
    }
    glEnd();
}

}  // namespace scenes
