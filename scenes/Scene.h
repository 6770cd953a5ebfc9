// The scene interface: a scheduled drawing that may run or read the effects
// the script attached to it.
//
// The virtual slots keep their order: render, init, reserved1, reserved2,
// getTitle, getTypeName, destructor; the motion's slots (step, draw,
// followCues, copiesFrame) follow them. Scenes hold references to their
// effects; the Demo owns the effects. A scene draws through the context its
// timeline gives it (render/DrawContext.h) before init.
#pragma once

#include <vector>

namespace effects {
class Effect;
}
namespace render {
class DrawContext;
}

namespace scenes {

class Scene {
public:
    static constexpr int kNameCapacity = 256;  // 255 characters and a terminator

    // One frame at t (absolute music time in seconds): the motion's step at
    // t, then the drawing. A scene with motion overrides step and draw
    // instead.
    virtual void render(float t) {
        step(t);
        draw(t);
    }
    virtual void init() = 0;
    // Empty slots nothing calls, kept so the slots after them keep their places.
    virtual void reserved1() {}
    virtual void reserved2() {}
    virtual const char* getTitle() const { return "Untitled Scene"; }
    virtual const char* getTypeName() const { return "Scene"; }
    virtual ~Scene() = default;

    // Advances what the scene carries from frame to frame by one step taken
    // at t (every random number it draws among it), drawing nothing and
    // touching no GL state. Nothing by default.
    virtual void step(float) {}
    // Draws the scene at t from the motion as the last step left it (and
    // what follows t directly); moves no motion. By default nothing.
    virtual void draw(float) {}
    // What a frame at t asks of the event lists beside the motion (the
    // effects a scene runs), asked without drawing: a timeline advanced
    // without drawing keeps the lists' cursors where drawn frames leave them.
    virtual void followCues(float) {}
    // Whether drawing at t copies the frame into a render texture that later
    // frames may show (asked without moving any cursor).
    virtual bool copiesFrame(float) const { return false; }

    void setName(const char* text);  // longer names are cut to 255 characters
    const char* getName() const { return name_; }

    // Room for n effect references (a negative n counts as 0); count 0.
    void setEffectCapacity(int n);
    // Appends the effect; refused with -1 beyond the capacity (or for null).
    int addEffect(effects::Effect* effect);
    // Sets the count; values outside 0..effects held are clamped.
    void setEffectCount(int n);
    int getEffectCapacity() const { return effectCapacity_; }
    int getEffectCount() const { return effectCount_; }
    // The effect at index i, or null when there is none.
    effects::Effect* getEffect(int i) const;

    // What the scene draws with: set by the timeline that makes it (or a
    // test) before init, and kept for the scene's life.
    void setContext(render::DrawContext& context) { context_ = &context; }

protected:
    Scene() = default;
    render::DrawContext& context() const { return *context_; }
    // init of each effect, once, in list order.
    void initEffects();
    // For each effect in order: render it when its list has an event at t.
    void renderActiveEffects(float t);
    // The questions renderActiveEffects asks at t, without rendering.
    void followEffectCues(float t);
    // Whether an effect that copies the frame has an event at t.
    bool effectCopiesFrame(float t) const;
    // True when effect i exists and has an active event at t. A missing
    // effect counts as an absent cue.
    bool cueActive(int i, float t) const;

private:
    render::DrawContext* context_ = nullptr;
    char name_[kNameCapacity] = {};
    int effectCapacity_ = 0;
    int effectCount_ = 0;
    std::vector<effects::Effect*> effects_;
};

}  // namespace scenes
