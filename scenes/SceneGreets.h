// The greets scene: a pulsing target marker on the ground plane, crossed by
// the coordinate axes and seen from a fixed low camera. The marker drifts
// along -x while it grows and fades, then jumps to a new random place and
// starts again. A short overlay pass comes first. The scene never renders
// its effects.
//
// Motion is stepped (not per second) once the music time is past 0.2 s: per
// drawn frame, or on the 60 Hz grid (timeline/Motion.h).
#pragma once

#include "scenes/Scene.h"

namespace scenes {

class SceneGreets : public Scene {
public:
    static constexpr double kStartDelay = 0.2;   // s: no motion while t <= this
    static constexpr float kStepX = -0.2f;       // marker x per frame
    static constexpr float kPhaseStep = 0.005f;  // marker phase per frame
    static constexpr float kLeftLimit = -320.0f; // x below this wraps to kRightStart
    static constexpr float kRightStart = 320.0f;
    static constexpr float kRangeX = 320.0f;     // a restart places x in [-320, 320]
    static constexpr float kRangeZ = 200.0f;     // and z in [-200, 200]
    static constexpr int kInitGroups = 20;       // groups of four draws in init
    static constexpr int kRingCount = 8;         // inner rings, each jittered by two draws per step

    // Draws the 80 random values of the marker's start (only the first group
    // is kept; the rest advance the shared sequence), then initialises the
    // effects.
    void init() override;
    // The marker's step at music time t and the rings' jitter for it.
    void step(float t) override;
    // Draws the marker where the last step left it. Leaves the projection
    // matrix as the current matrix mode and blending disabled.
    void draw(float t) override;
    const char* getTypeName() const override { return "SceneGreets"; }

    float markerX() const { return markerX_; }
    float markerZ() const { return markerZ_; }
    float markerPhase() const { return markerPhase_; }
    void setMarkerForTesting(float x, float z, float phase);

private:
    // Advances the marker by one step (random draws only on a wrap or a
    // restart).
    void updateMarker(float t);

    float markerX_ = 0.0f;
    float markerZ_ = 0.0f;
    float markerPhase_ = 0.0f;  // size factor; 1 - phase is the alpha
    // The inner rings' centre offsets drawn by the last step (x, z each).
    float jitterX_[kRingCount] = {};
    float jitterZ_[kRingCount] = {};
};

}  // namespace scenes
