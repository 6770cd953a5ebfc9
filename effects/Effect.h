// The effect interface: a full-screen pass layered on a scene, switched on by
// one named event list and configured by name through setParameter.
//
// The virtual slots keep their order: render, init, reserved1, reserved2,
// getTypeName, setParameter, destructor.
#pragma once

#include <cstdint>

namespace render {
class DrawContext;
class EventSource;
}

namespace effects {

class Effect {
public:
    static constexpr int kNameCapacity = 128;  // 127 characters and a terminator

    virtual void render(float t) = 0;
    virtual void init() = 0;
    // Empty slots nothing calls, kept so the slots after them keep their places.
    virtual void reserved1() {}
    virtual void reserved2() {}
    virtual const char* getTypeName() const { return "Generic Effect"; }
    // Sets one component of a named parameter; names compare without regard
    // to ASCII case, unknown names are ignored. Always returns 0.
    virtual int setParameter(const char* param, const char* component, float value) = 0;
    virtual ~Effect() = default;
    // Whether rendering copies the frame into a render texture that later
    // frames may show again.
    virtual bool copiesFrame() const { return false; }

    // -1 when the effect has no list, else the list's current event at t.
    std::int16_t getCurrentEvent(float t);
    // The event list that switches the effect on (a timeline::EventList).
    void setEventList(render::EventSource* list) { eventList_ = list; }
    render::EventSource* getEventList() const { return eventList_; }
    void setName(const char* text);  // longer names are cut to 127 characters
    const char* getName() const { return name_; }
    // What the effect draws with: set by the timeline that makes it (or a
    // test) before init, and kept for the effect's life.
    void setContext(render::DrawContext& context) { context_ = &context; }

    // ASCII case-insensitive equality of two names (null never matches).
    static bool sameName(const char* a, const char* b);
    // A float component stored as an integer: truncated toward zero; NaN gives
    // 0 and values outside the 32-bit range are clamped to it.
    static std::int32_t truncateToInt(float value);

protected:
    Effect() = default;
    render::DrawContext& context() const { return *context_; }

private:
    render::DrawContext* context_ = nullptr;
    render::EventSource* eventList_ = nullptr;
    char name_[kNameCapacity] = {};
};

}  // namespace effects
