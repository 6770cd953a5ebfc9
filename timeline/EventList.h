// A named list of timed events with a forward-only cursor.
//
// Events keep script order (expected ascending and not overlapping). The
// playback query moves the cursor at most one event per call and never back,
// which makes it cheap while time only grows, as the music clock does; tools
// that look at any time ask eventAt, which moves nothing.
#pragma once

#include "render/EventSource.h"

#include <vector>

namespace timeline {

class EventList final : public render::EventSource {
public:
    static constexpr int kNameCapacity = 256;  // 255 characters and a terminator

    EventList();

    void setName(const char* text);   // longer names are cut to 255 characters
    const char* getName() const { return name_; }

    void addEvent(float start, float length, float volume);
    int getCount() const { return static_cast<int>(start_.size()); }
    int getCursor() const { return cursor_; }
    float getStart(int i) const { return start_[i]; }
    float getLength(int i) const { return length_[i]; }
    float getVolume(int i) const { return volume_[i]; }

    // Index of the event current at t (seconds on the music clock), or -1.
    // Start included, end excluded. An empty list answers -1.
    int getCurrentEvent(float t) override;
    // Index of the first event (in script order) whose start <= t < start +
    // length, or -1; the cursor stays where it is. A binary search while the
    // events are ascending and do not overlap, else a scan of them all.
    int eventAt(float t) const override;

private:
    int cursor_ = 0;
    bool ordered_ = true;  // every event starts at or after the end of the one before
    char name_[kNameCapacity] = {};
    std::vector<float> start_;
    std::vector<float> length_;
    std::vector<float> volume_;
};

}  // namespace timeline
