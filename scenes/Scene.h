// The scene interface: a scheduled drawing that may run or read the effects
// the script attached to it.
//
// The virtual slots keep their order: render, init, reserved1, reserved2,
// getTitle, getTypeName, destructor. Scenes hold references to their effects;
// the Demo owns the effects. A scene draws through the context its timeline
// gives it (render/DrawContext.h) before init.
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

    virtual void render(float t) = 0;  // t: absolute music time in seconds
    virtual void init() = 0;
    // Empty slots nothing calls, kept so the slots after them keep their places.
    virtual void reserved1() {}
    virtual void reserved2() {}
    virtual const char* getTitle() const { return "Untitled Scene"; }
    virtual const char* getTypeName() const { return "Scene"; }
    virtual ~Scene() = default;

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
