/*
 * Base behaviour the effects share: the event lookup through a list the effect does not own, a
 * fixed-size name, and the name comparison and number conversion that parameter setting relies on.
 */
#include "effects/Effect.h"

#include "render/EventSource.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace effects {

std::int16_t Effect::getCurrentEvent(float t) {
    if (eventList_ == nullptr) return -1;
    return static_cast<std::int16_t>(eventList_->getCurrentEvent(t));
}

void Effect::setName(const char* text) {
    if (text == nullptr) text = "";
    // strncpy writes no terminator when the text fills all 127 bytes, so the last byte is set
    // separately.
    std::strncpy(name_, text, kNameCapacity - 1);
    name_[kNameCapacity - 1] = '\0';
}

bool Effect::sameName(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return false;
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a);
        unsigned char cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb) return false;
        if (ca == '\0') return true;
    }
}

std::int32_t Effect::truncateToInt(float value) {
    // Casting NaN or an out-of-range float to an integer is undefined, so these cases return
    // before the cast; -2.7 reaches it and gives -2.
    if (std::isnan(value)) return 0;
    constexpr float kMax = 2147483520.0f;  // largest float below 2^31
    if (value >= kMax) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

}  // namespace effects
