// What an effect asks of the event list it is switched on by: which event,
// if any, is current at a time. The timeline's event lists
// (timeline::EventList) answer it.
#pragma once

namespace render {

class EventSource {
public:
    // Index of the event current at t (seconds on the music clock), or -1;
    // the playback query, which may move a cursor forward.
    virtual int getCurrentEvent(float t) = 0;
    // The same at any time, moving nothing (for tools).
    virtual int eventAt(float t) const = 0;

protected:
    ~EventSource() = default;
};

}  // namespace render
