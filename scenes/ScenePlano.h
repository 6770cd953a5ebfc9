// The production's main scene. A camera rides along ASE paths through a
// corridor along the x axis (x from -400 to +400) that is filled, each in its
// own time window, with 200 flying copies of a model, rings of partial disks,
// a particle stream, rotating textured squares, a fan of lines and a grid of
// cubes, all over a textured light ribbon; a 2D pass then lays a full-screen
// picture (flashing on cue) and two black letterbox bars over the frame.
//
// Everything is a fixed choreography on the absolute music time t (seconds).
// The scene draws none of its effects: the first three only serve as cues,
// read through their event lists:
//   cue A, effect 0: kicks the camera roll, steps the picture selector;
//   cue B, effect 1: flashes the picture overlay to full strength;
//   cue C, effect 2: resets the zoom.
// A list with fewer effects simply has those cues absent. Each cue is asked
// once per motion step, A and B first, then C, and its one answer serves
// every use in the step: a question can move the list's cursor.
//
// Stepped motion: many values advance when more than 0.02 s or 0.03 s of
// music time has passed since they last did, at most once per motion step
// (step(t), per frame or on the 60 Hz grid, timeline/Motion.h); draw(t)
// draws what the last step left, and moves nothing.
//
// Frame state (camera index, zoom, roll, ribbon width, flash level, ...) is
// shared by every ScenePlano object of a timeline: two scenes whose windows
// overlap advance it twice per step. A fresh timeline starts it from its
// start values.
#pragma once

#include "gfx/AseScene.h"
#include "gfx/Particles.h"
#include "gfx/Path.h"
#include "gfx/TgaTexture.h"
#include "gfx/Vec3.h"
#include "scenes/Scene.h"

#include <array>

namespace scenes {

class ScenePlano : public Scene {
public:
    static constexpr unsigned kCopyCount = 200;
    static constexpr float kCorridorHalfLength = 400.0f;
    static constexpr float kSpreadY = 20.0f;
    static constexpr float kSpreadZ = 20.0f;
    static constexpr unsigned kRingGroupCount = 10;
    static constexpr unsigned kRingsPerGroup = 10;

    // The scene's textures, in the order init loads them.
    enum class Texture {
        Particle,      // tobal.tga: particles and rotating squares
        Light,         // light.tga: the light ribbon; the overlay from 163.235 s
        Layer0,        // nurom.tga
        Layer1,        // circle.tga (loaded only)
        Layer2,        // tevino.tga
        Layer3,        // layer01.tga
        Layer4,        // layer02.tga
        Layer5,        // layer03.tga
        Sun,           // sole.tga
        Trace,         // trace.tga
        SecondNurom,   // nurom2.tga (loaded only)
        Morun,         // morun.tga (loaded only)
        Year,          // 2005.tga: the overlay from 192.235 s
        Count
    };
    static constexpr int kTextureCount = static_cast<int>(Texture::Count);
    // The file name of each texture, in load order.
    static const char* textureFileName(Texture which);
    static constexpr const char* kTextureFiles[kTextureCount] = {
        "tobal.tga",   "light.tga", "nurom.tga", "circle.tga", "tevino.tga", "layer01.tga", "layer02.tga",
        "layer03.tga", "sole.tga",  "trace.tga", "nurom2.tga", "morun.tga",  "2005.tga",
    };
    // The model of the flying copies (its first object) and the paths.
    static constexpr const char* kObjectSceneFile = "d_paralel.ASE";
    static constexpr const char* kCameraPathAFile = "9cranes_campath01_v2.ASE";  // before 49 s, from 135.151 s
    static constexpr const char* kCameraPathBFile = "9cranes_pathcirculo.ASE";   // 49 s to 135.151 s
    static constexpr const char* kLookPathFile = "9cranes_campathlook01.ASE";    // loaded only
    // Fixed times of the production its drawing follows (s of t), first to last.
    static constexpr double kRibbonGrowFrom = 4.794;     // the light ribbon grows from here
    static constexpr double kCameraPathBFrom = 49.0;     // the camera takes path B from here
    static constexpr double kYearPictureFrom = 192.235;  // the year picture shows from here

    struct CopyPosition {
        float x = 0.0f, y = 0.0f, z = 0.0f;
    };

    // Values carried from frame to frame, with their start values. Step times
    // hold the t of the last step taken.
    struct FrameState {
        float cameraStepTime = 0.0f;
        unsigned cameraIndex = 0;       // runs 0 .. point count inclusive, shared by both paths
        float zoom = 0.0f;              // degrees added to the 45-degree field of view
        float zoomStepTime = -1.0f;
        float rollAngle = 0.0f;         // degrees
        float rollSpeed = 0.0f;         // degrees added on every frame
        float rollStepTime = -1.0f;
        float ribbonWidth = 5.0f;       // also the radius of the circling particles
        float ribbonWidthLimit = 100.0f;
        float ribbonStepTime = 0.0f;
        float copyStepTime = 0.0f;
        bool ringConstantsSet = false;  // set on the first frame ever rendered
        float ringSpacing = 0.0f;       // 80 once set
        float ringWidth = 0.0f;         // 4 once set
        float particleStepTime = 0.0f;
        float particleX = 0.0f;         // x of the circling emitter
        float flashLevel = 0.0f;        // alpha of the picture overlay
        float pictureAlpha = 0.0f;      // the flash level the last step shows
        float flashStepTime = -1000.0f;
        int pictureSelector = 1;        // picks layer texture 3, 4 or 5
        gfx::Vec3 eye{};                // the eye point of the last step
    };
    // The frame state of this scene's timeline.
    const FrameState& frameState() const;

    // The eye used while a camera path has no points: above and in front of
    // the corridor's middle, far enough out to see most of its length. (The
    // camera's own default eye (1, 1, 1) scaled out would lie on the line
    // through the origin and the target (0.1, 0.1, 0.1), which leaves the
    // camera without an up vector.)
    static constexpr float kEmptyPathEyeX = 0.0f;
    static constexpr float kEmptyPathEyeY = 500.0f;
    static constexpr float kEmptyPathEyeZ = 500.0f;

    ScenePlano() = default;
    ~ScenePlano() override;
    ScenePlano(const ScenePlano&) = delete;
    ScenePlano& operator=(const ScenePlano&) = delete;

    // t: absolute music time in seconds. Returns with every matrix push
    // popped and the modelview matrix selected; blending, texturing, depth
    // testing and line smoothing disabled; colour (0, 0, 0, 1); line width
    // 0.25 once the fan of lines has been drawn.
    void draw(float t) override;
    // The motion's step at t: camera index, zoom, roll, ribbon width, the
    // copies (and their random places), the particles, the flash level and
    // the picture selector, with the three cues asked once each.
    void step(float t) override;
    // Loads d_paralel.ASE, places the copies, creates the ring quadric,
    // configures the emitter, loads the thirteen textures and the three
    // paths, runs the effects' init, then sets the line and polygon smoothing
    // hints to GL_NICEST for the rest of the run. Needs a current GL context.
    // Failed loads leave their members as they were, without a message.
    void init() override;
    const char* getTypeName() const override { return "ScenePlano"; }

    // Read access for tests and tools.
    unsigned copyCount() const { return copyCount_; }
    const CopyPosition& copyPosition(unsigned i) const { return copies_[i]; }  // i < kCopyCount
    const gfx::ParticleEmitter& emitter() const { return emitter_; }
    const gfx::ParticleSystem& particleSystem() const { return particleSystem_; }
    gfx::Vec3 emitterPosition() const { return emitterPosition_; }
    const gfx::TgaTexture& texture(Texture which) const { return textures_[static_cast<int>(which)]; }
    const gfx::AseScene& objectScene() const { return objectScene_; }
    const gfx::Path& cameraPathA() const { return cameraPathA_; }
    const gfx::Path& cameraPathB() const { return cameraPathB_; }
    const gfx::Path& lookPath() const { return lookPath_; }

private:
    // The model's alpha as the copies of the last step faded it.
    struct CopyFade {
        bool applies = false;   // the last step faded the copies
        float firstAlpha = 0.0f;  // the model's alpha before that step's first copy
        double time = 0.0;      // the step's t
    };

    static bool copiesShown(double tw);
    static bool particlesShown(double tw);
    void stepCamera(float t, bool cueA);
    void stepFlyingCopies(float t);
    void stepParticles(float t);
    void stepOverlay(float t, bool cueA, bool cueB);
    void applyCamera(float t) const;
    void drawLightRibbon(float t) const;
    void drawFlyingCopies();
    void drawRings(float t) const;
    void drawRing(float innerRadius, float startAngle, float alpha) const;
    void drawParticles(float t);
    void drawSquares(float t) const;
    void drawLines(float t) const;
    void drawCubeGrid(float t) const;
    void drawOverlay(float t) const;
    void bindTexture(Texture which) const;
    // Shared by every ScenePlano of the timeline (render/RunState.h).
    FrameState& state() const;

    gfx::AseScene objectScene_;
    unsigned copyCount_ = 0;
    float corridorHalfLength_ = 0.0f;
    float spreadY_ = 0.0f;
    float spreadZ_ = 0.0f;
    std::array<CopyPosition, kCopyCount> copies_{};
    CopyFade copyFade_;
    unsigned ringGroupCount_ = 0;
    unsigned ringsPerGroup_ = 0;
    gfx::ParticleEmitter emitter_;
    gfx::ParticleSystem particleSystem_;
    gfx::Vec3 emitterPosition_{0.0f, 0.0f, 0.0f};
    std::array<gfx::TgaTexture, kTextureCount> textures_{};
    gfx::Path cameraPathA_;
    gfx::Path cameraPathB_;
    gfx::Path lookPath_;
};

}  // namespace scenes
