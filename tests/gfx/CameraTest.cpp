/*
 * Checks the camera's defaults, setters and up vector, then what it loads into GL. The first tests
 * need no GL context: they watch how a setter marks the camera invalid and how computeUp makes it
 * valid again. The GL test applies a camera and reads the projection matrix back, comparing it
 * with one built here in double precision from perspective and lookAt, joined by multiply. Its
 * arrays use GL's column-major order, so element (row, column) sits at column * 4 + row in both
 * the expected and the read-back matrices.
 */
#include "gfx/Camera.h"

#include "platform/Gl.h"
#include "support/GlTest.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

using gfx::Camera;
using gfx::Vec3;
using testsupport::GlTest;

namespace {

using Mat4 = std::array<double, 16>;  // column-major, as GL stores it

// Returns a * b, which applies b to a vector first and then a. Swapping the arguments gives a
// different transform.
Mat4 multiply(const Mat4& a, const Mat4& b) {
    Mat4 r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = s;
        }
    return r;
}

// The textbook perspective and look-at matrices, written out here rather than
// taken from GLU, so the test checks what the camera loads, not how.
Mat4 perspective(double fovDeg, double aspect, double n, double f) {
    // Dividing by 360 rather than 180 converts to radians and halves the angle in one step: 45
    // degrees becomes 22.5, whose cotangent is about 2.414.
    const double cot = 1.0 / std::tan(fovDeg * std::numbers::pi / 360.0);
    Mat4 m{};
    m[0] = cot / aspect;
    m[5] = cot;
    m[10] = (f + n) / (n - f);
    // Makes clip w equal to minus the eye-space z, so points in front of the camera get a positive
    // w.
    m[11] = -1.0;
    m[14] = 2.0 * f * n / (n - f);
    return m;
}

// The up vector needs neither unit length nor a right angle to the view, but it must not be zero
// or parallel to the view: side would then have length 0 and the division would fill the matrix
// with NaN.
Mat4 lookAt(const Vec3& eye, const Vec3& target, const Vec3& up) {
    auto norm = [](std::array<double, 3> v) {
        const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        return std::array<double, 3>{v[0] / l, v[1] / l, v[2] / l};
    };
    auto cross = [](std::array<double, 3> a, std::array<double, 3> b) {
        return std::array<double, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                                     a[0] * b[1] - a[1] * b[0]};
    };
    const auto fwd = norm({double(target.x) - eye.x, double(target.y) - eye.y, double(target.z) - eye.z});
    const auto side = norm(cross(fwd, {up.x, up.y, up.z}));
    // Already of unit length, since side and fwd are perpendicular unit vectors.
    const auto u = cross(side, fwd);
    Mat4 m{};
    for (int i = 0; i < 3; ++i) {
        m[i * 4 + 0] = side[static_cast<std::size_t>(i)];
        m[i * 4 + 1] = u[static_cast<std::size_t>(i)];
        // Negated because GL's eye space looks down -z.
        m[i * 4 + 2] = -fwd[static_cast<std::size_t>(i)];
    }
    m[15] = 1.0;
    Mat4 t{};
    t[0] = t[5] = t[10] = t[15] = 1.0;
    t[12] = -eye.x;
    t[13] = -eye.y;
    t[14] = -eye.z;
    // The eye is moved to the origin first and the axes are turned afterwards.
    return multiply(m, t);
}

void expectMatrixNear(const std::array<float, 16>& actual, const Mat4& expected) {
    // The tolerance is absolute near zero and relative for large values: 1e-5 for an expected 0,
    // about 1e-3 for an expected 100.
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5 * (1.0 + std::fabs(expected[i]))) << "element " << i;
}

void expectVec(const Vec3& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

}  // namespace

TEST(Camera, DefaultsAndUpVector) {
    const Camera cam;
    expectVec(cam.eye(), 1.0f, 1.0f, 1.0f);
    expectVec(cam.target(), 0.0f, 0.0f, 0.1f);
    // Eye cross target for the defaults: (1*0.1 - 1*0, 1*0 - 1*0.1, 1*0 - 1*0).
    expectVec(cam.up(), 0.1f, -0.1f, 0.0f);
    EXPECT_EQ(cam.fov(), 45.0f);
    EXPECT_EQ(cam.nearDistance(), 1.0f);
    EXPECT_EQ(cam.farDistance(), 60.0f);
    EXPECT_EQ(cam.aspect(), 1.29999995f);
    EXPECT_TRUE(cam.isValid());
}

TEST(Camera, UpIsEyeCrossTargetAndIsRecomputedOnlyAfterASetter) {
    Camera cam;
    cam.setPosition(Vec3(0.0f, 5.0f, 10.0f, 1.0f));
    cam.setTarget(-150.0f, 0.1f, 0.1f);
    EXPECT_FALSE(cam.isValid());
    expectVec(cam.up(), 0.1f, -0.1f, 0.0f);  // still the old one
    cam.computeUp();
    EXPECT_TRUE(cam.isValid());
    // eye x target = (5*0.1 - 10*0.1, 10*-150 - 0*0.1, 0*0.1 - 5*-150)
    expectVec(cam.up(), -0.5f, -1500.0f, 750.0f);

    // A target through the origin and the eye gives the documented zero up.
    cam.setPosition(2.0f, 2.0f, 2.0f);
    cam.setTarget(0.0f, 0.0f, 0.0f);
    cam.computeUp();
    expectVec(cam.up(), 0.0f, 0.0f, 0.0f);
}

TEST(Camera, SetterTable) {
    struct Case {
        const char* name;
        void (*change)(Camera&);
        bool invalidates;
        float fov, nearDistance, farDistance;
    };
    const Case cases[] = {
        {"fov 0 ignored", [](Camera& c) { c.setFov(0.0f); }, false, 45.0f, 1.0f, 60.0f},
        {"fov -10 ignored", [](Camera& c) { c.setFov(-10.0f); }, false, 45.0f, 1.0f, 60.0f},
        {"fov NaN ignored", [](Camera& c) { c.setFov(std::numeric_limits<float>::quiet_NaN()); }, false, 45.0f, 1.0f, 60.0f},
        {"fov 60 taken", [](Camera& c) { c.setFov(60.0f); }, true, 60.0f, 1.0f, 60.0f},
        {"tiny fov taken", [](Camera& c) { c.setFov(0.001f); }, true, 0.001f, 1.0f, 60.0f},
        {"near/far", [](Camera& c) { c.setNearFar(0.5f, 800.0f); }, true, 45.0f, 0.5f, 800.0f},
        {"position", [](Camera& c) { c.setPosition(3.0f, 4.0f, 5.0f); }, true, 45.0f, 1.0f, 60.0f},
        {"target", [](Camera& c) { c.setTarget(1.0f, 0.1f, 0.1f); }, true, 45.0f, 1.0f, 60.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh camera for each case, so it starts valid and the fields its setter leaves alone
        // must still hold the defaults.
        Camera cam;
        c.change(cam);
        EXPECT_EQ(cam.isValid(), !c.invalidates);
        EXPECT_EQ(cam.fov(), c.fov);
        EXPECT_EQ(cam.nearDistance(), c.nearDistance);
        EXPECT_EQ(cam.farDistance(), c.farDistance);
        EXPECT_EQ(cam.aspect(), Camera::kAspect);
    }
}

class CameraGl : public GlTest {};

TEST_F(CameraGl, ApplyPutsPerspectiveTimesLookAtIntoTheProjectionAndKeepsTheModelview) {
    struct Case {
        const char* name;
        Vec3 eye, target;
        float fov, nearDistance, farDistance;
        // When false, the camera keeps its own defaults and the values in the row serve only to
        // build the expected matrix, so they must match those defaults.
        bool set;
    };
    const Case cases[] = {
        {"defaults", {1, 1, 1, 1}, {0, 0, 0.1f, 1}, 45.0f, 1.0f, 60.0f, false},
        {"scene-like", {-20, 8, 35, 1}, {-150, 0.1f, 0.1f, 1}, 70.0f, 0.5f, 500.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetGlState();
        glMatrixMode(GL_MODELVIEW);
        // A modelview other than the identity, so that apply resetting or multiplying it would
        // show.
        glTranslatef(1.0f, 2.0f, 3.0f);
        glRotatef(30.0f, 0.0f, 1.0f, 0.0f);
        const auto modelviewBefore = testsupport::getMatrix(GL_MODELVIEW_MATRIX);
        glMatrixMode(GL_PROJECTION);
        // Brings the stack to depth 2, which apply must leave unchanged, and keeps the old
        // projection for the pop at the end of the case.
        glPushMatrix();

        Camera cam;
        if (c.set) {
            cam.setPosition(c.eye);
            cam.setTarget(c.target.x, c.target.y, c.target.z);
            cam.setFov(c.fov);
            cam.setNearFar(c.nearDistance, c.farDistance);
        }
        // No computeUp call comes before this, so after the setters apply itself has to bring the
        // up vector up to date.
        cam.apply();
        EXPECT_TRUE(cam.isValid());

        // The mode was projection before apply, so this shows that apply switched it.
        EXPECT_EQ(testsupport::getInteger(GL_MATRIX_MODE), GL_MODELVIEW);
        EXPECT_EQ(testsupport::getMatrix(GL_MODELVIEW_MATRIX), modelviewBefore);
        EXPECT_EQ(testsupport::stackDepth(GL_PROJECTION_STACK_DEPTH), 2);

        const auto proj = testsupport::getMatrix(GL_PROJECTION_MATRIX);
        const Vec3 up = cam.eye().cross(cam.target());
        expectMatrixNear(proj, multiply(perspective(c.fov, Camera::kAspect, c.nearDistance, c.farDistance),
                                        lookAt(c.eye, c.target, up)));

        // The target lands in the middle of the view, in front of the camera.
        const double p[4] = {c.target.x, c.target.y, c.target.z, 1.0};
        double clip[4] = {};
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k) clip[row] += proj[static_cast<std::size_t>(k * 4 + row)] * p[k];
        // Checked before the divisions below: a positive w means the target is in front, and x / w
        // and y / w near 0 put it at the centre.
        EXPECT_GT(clip[3], 0.0);
        EXPECT_NEAR(clip[0] / clip[3], 0.0, 1e-4);
        EXPECT_NEAR(clip[1] / clip[3], 0.0, 1e-4);

        // The pop acts on the current mode's stack, and apply left modelview selected.
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        EXPECT_EQ(testsupport::drainGlErrors(), 0u);
    }
}
