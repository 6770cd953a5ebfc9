#include "gfx/Vec3.h"

#include <cmath>

namespace gfx {

float Vec3::length() const { return std::sqrt(x * x + y * y + z * z); }

Vec3 Vec3::normalize() {
    if (normalised == 0) {
        const float l = length();
        // A zero (or non-finite) length has no direction: leave the vector as
        // it is and unmarked rather than filling it with NaN.
        if (l > 0.0f && std::isfinite(l)) {
            const float inv = 1.0f / l;
            x *= inv;
            y *= inv;
            z *= inv;
            normalised = 1;
        }
    }
    return *this;
}

Vec3 Vec3::cross(const Vec3& b) const {
    return Vec3(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x, 1.0f);
}

Vec3 operator-(const Vec3& a, const Vec3& b) { return Vec3(a.x - b.x, a.y - b.y, a.z - b.z, 1.0f); }

}  // namespace gfx
