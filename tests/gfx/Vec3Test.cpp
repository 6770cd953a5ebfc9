#include "gfx/Vec3.h"

#include <gtest/gtest.h>

using gfx::Vec3;

TEST(Vec3, NormalizeScalesInPlaceMarksAndReturnsACopy) {
    Vec3 v(3.0f, 0.0f, 4.0f, 1.0f);
    const Vec3 r = v.normalize();
    for (const Vec3& u : {v, r}) {
        EXPECT_FLOAT_EQ(u.x, 0.6f);
        EXPECT_FLOAT_EQ(u.y, 0.0f);
        EXPECT_FLOAT_EQ(u.z, 0.8f);
        EXPECT_EQ(u.normalised, 1);
    }
}

TEST(Vec3, MarkedVectorIsNotDividedAgain) {
    // The mark is never cleared: components changed by hand after a normalize
    // stay as they are on the next call.
    Vec3 v(3.0f, 0.0f, 4.0f, 1.0f);
    v.normalize();
    v.x = 3.0f;
    const Vec3 r = v.normalize();
    EXPECT_EQ(r.x, 3.0f);
    EXPECT_FLOAT_EQ(r.z, 0.8f);
    EXPECT_EQ(v.x, 3.0f);
}

TEST(Vec3, ZeroLengthNormalizeLeavesTheVectorUnchangedAndUnmarked) {
    Vec3 v(0.0f, 0.0f, 0.0f, 1.0f);
    const Vec3 r = v.normalize();
    for (const Vec3& u : {v, r}) {
        EXPECT_EQ(u.x, 0.0f);
        EXPECT_EQ(u.y, 0.0f);
        EXPECT_EQ(u.z, 0.0f);
        EXPECT_EQ(u.normalised, 0);
    }
    // A later non-zero value still normalises.
    v.y = 2.0f;
    EXPECT_FLOAT_EQ(v.normalize().y, 1.0f);
    EXPECT_EQ(v.normalised, 1);
}

TEST(Vec3, SubtractionCrossAndLength) {
    Vec3 a(1.0f, 2.0f, 3.0f, 7.0f);
    a.normalised = 1;  // results never inherit the mark or w
    const Vec3 b(4.0f, -1.0f, 0.5f, 1.0f);

    const Vec3 d = a - b;
    EXPECT_EQ(d.x, -3.0f);
    EXPECT_EQ(d.y, 3.0f);
    EXPECT_EQ(d.z, 2.5f);
    EXPECT_EQ(d.w, 1.0f);
    EXPECT_EQ(d.normalised, 0);

    // a x b = (2*0.5 - 3*-1, 3*4 - 1*0.5, 1*-1 - 2*4)
    const Vec3 c = a.cross(b);
    EXPECT_EQ(c.x, 4.0f);
    EXPECT_EQ(c.y, 11.5f);
    EXPECT_EQ(c.z, -9.0f);
    EXPECT_EQ(c.w, 1.0f);
    EXPECT_EQ(c.normalised, 0);
    // Perpendicular to both factors.
    EXPECT_FLOAT_EQ(c.x * a.x + c.y * a.y + c.z * a.z, 0.0f);
    EXPECT_FLOAT_EQ(c.x * b.x + c.y * b.y + c.z * b.z, 0.0f);

    EXPECT_FLOAT_EQ(Vec3(2.0f, 3.0f, 6.0f, 1.0f).length(), 7.0f);
}
