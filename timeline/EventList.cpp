#include "timeline/EventList.h"

#include <algorithm>
#include <cstring>

namespace timeline {

EventList::EventList() {
    start_.reserve(1);
    length_.reserve(1);
    volume_.reserve(1);
}

void EventList::setName(const char* text) {
    if (text == nullptr) text = "";
    std::strncpy(name_, text, kNameCapacity - 1);
    name_[kNameCapacity - 1] = '\0';
}

void EventList::addEvent(float start, float length, float volume) {
    // The end as the cursor computes it: start + length as a float. A
    // negative length ends before its start, so both are compared.
    if (!start_.empty() && !(start >= start_.back() && start >= start_.back() + length_.back())) ordered_ = false;
    start_.push_back(start);
    length_.push_back(length);
    volume_.push_back(volume);
}

int EventList::getCurrentEvent(float t) {
    const int count = getCount();
    if (count == 0) return -1;  // nothing to be current
    const int c = cursor_;
    const float s = start_[c];
    const float e = s + length_[c];  // rounded to a 32-bit float
    if (s > t) return -1;            // before the current event; the cursor stays
    if (t < e) return c;
    // The end of an event is excluded everywhere, so t == e counts as past
    // it: the next event is current if it has started, otherwise none.
    if (t >= e) {
        if (c + 1 < count && t >= start_[c + 1]) {
            cursor_ = c + 1;
            return cursor_;
        }
    }
    return -1;  // between two events, after the last one, or t is NaN
}

int EventList::eventAt(float t) const {
    const auto contains = [&](std::size_t i) { return t >= start_[i] && t < start_[i] + length_[i]; };
    if (!ordered_) {
        for (std::size_t i = 0; i < start_.size(); ++i) {
            if (contains(i)) return static_cast<int>(i);
        }
        return -1;
    }
    // Ascending and apart: only the last event starting at or before t can
    // hold it.
    const auto after = std::upper_bound(start_.begin(), start_.end(), t);
    if (after == start_.begin()) return -1;
    const std::size_t i = static_cast<std::size_t>(after - start_.begin()) - 1;
    return contains(i) ? static_cast<int>(i) : -1;
}

}  // namespace timeline
