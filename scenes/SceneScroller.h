// The greetings scroller: one image moving right to left along the lower part
// of the screen at a fixed speed on the music clock, lit to full brightness
// while the first effect's event list has an active event and fading out in
// steps afterwards. The first effect only serves as the trigger; the scene
// never renders its effects.
//
// Brightness and the time of the last fading step are shared by every
// SceneScroller of a timeline for its whole run (they persist across frames,
// gaps in the schedule and several scroller objects).
#pragma once

#include "gfx/TgaTexture.h"
#include "scenes/Scene.h"

namespace scenes {

class SceneScroller : public Scene {
public:
    static constexpr const char* kImageName = "greetings.tga";
    static constexpr double kStartTime = 49.765;      // s: the image's left edge at the right screen edge
    static constexpr double kSpeed = 70.0;            // overlay pixels per second, leftwards
    static constexpr double kRightEdge = 320.0;       // overlay x of the screen's right edge
    static constexpr double kBottom = -200.0;         // overlay y of the image's bottom edge
    static constexpr float kDepth = 0.15f;            // quad depth; shows only through the base frustum
    static constexpr float kFadeStep = 0.05f;         // brightness lost per fading step
    static constexpr double kFadeInterval = 0.03;     // s of music time between fading steps (strictly more)
    static constexpr float kStartBrightness = 0.0f;
    static constexpr float kStartLastStepTime = -1000.0f;

    SceneScroller() = default;
    ~SceneScroller() override;  // deletes the image's texture
    SceneScroller(const SceneScroller&) = delete;
    SceneScroller& operator=(const SceneScroller&) = delete;

    // Loads DATA/greetings.tga (a failure leaves the record as the reader
    // left it), initialises the effects and asks for the nicest line and
    // polygon smoothing (smoothing itself stays off).
    void init() override;
    // The trigger and the fading step at music time t.
    void step(float t) override;
    // Draws the image at music time t in the Demo's 640 x 480 overlay.
    void draw(float t) override;
    const char* getTypeName() const override { return "SceneScroller"; }

    const gfx::TgaTexture& image() const { return image_; }

    // The shared values: the image's alpha and the music time of the last
    // fading step (0 and -1000 s on a fresh timeline).
    float brightness() const;
    float lastStepTime() const;

private:
    // Shared by every SceneScroller of a timeline (render/RunState.h).
    struct Shared {
        float brightness = kStartBrightness;
        float lastStepTime = kStartLastStepTime;
    };
    Shared& shared() const;

    gfx::TgaTexture image_;
};

}  // namespace scenes
