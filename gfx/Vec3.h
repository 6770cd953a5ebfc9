// A float vector with a lazily set "already normalised" mark.
#pragma once

namespace gfx {

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float w = 1.0f;       // 1 in every vector the program makes; nothing reads it
    int normalised = 0;   // 1 once normalize() has scaled x, y, z to unit length

    Vec3() = default;
    Vec3(float x_, float y_, float z_, float w_ = 1.0f) : x(x_), y(y_), z(z_), w(w_) {}

    float length() const;
    // Scales the vector itself to unit length unless it is already marked,
    // then returns a copy. A zero-length vector is left unchanged and unmarked.
    Vec3 normalize();
    Vec3 cross(const Vec3& b) const;
};

Vec3 operator-(const Vec3& a, const Vec3& b);

}  // namespace gfx
