#include "gfx/Projection.h"

#include "platform/Gl.h"
#include "support/GlTest.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

using testsupport::GlTest;

namespace {

using GlMatrix = std::array<float, 16>;

struct View {
    double fov, aspect, zNear, zFar;
    double eye[3], center[3], up[3];
};

// Cameras of the scenes (45 degrees and the zoomed ones, aspect 1.3, near 1)
// and a few beyond them: a wide field, a narrow one, a negative eye.
const View kViews[] = {
    {45.0, 1.3, 1.0, 10000.0, {400.0, 10.0, 10.0}, {-100.0, 0.1, -100.0}, {-1100.0, -39000.0, 41000.0}},
    {45.55, 1.3, 1.0, 60.0, {1.0, 1.0, 1.0}, {0.0, 0.0, 0.1}, {0.1, -0.1, 0.0}},
    {47.2999992370605, 1.3, 1.0, 10000.0, {-212.5, 37.25, 80.0}, {0.1, 0.1, 0.1}, {-3.7, 29.3, 0.1}},
    {120.0, 1.0, 0.5, 100.0, {3.0, -4.0, 5.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}},
    {1.5, 2.0, 10.0, 20.0, {0.0, 0.0, 50.0}, {0.0, 0.0, 0.0}, {0.0, 1.0, 0.0}},
};

GlMatrix projectionMatrix() {
    GlMatrix m{};
    glGetFloatv(GL_PROJECTION_MATRIX, m.data());
    return m;
}

template <typename Draw>
std::vector<float> feedback(Draw draw) {
    constexpr int kFloats = 1 << 16;
    std::vector<float> buffer(kFloats, 0.0f);
    glFeedbackBuffer(kFloats, GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const int used = glRenderMode(GL_RENDER);
    buffer.resize(static_cast<std::size_t>(used < 0 ? 0 : used));
    return buffer;
}

class Projection : public GlTest {};

// The program computes these instead of calling GLU so that every system
// gets the same numbers; they must be the numbers GLU gives, to the bit.
TEST_F(Projection, CameraMatricesEqualGlusToTheBit) {
    glMatrixMode(GL_PROJECTION);
    for (const View& v : kViews) {
        SCOPED_TRACE(v.fov);
        glLoadIdentity();
        gluPerspective(v.fov, v.aspect, v.zNear, v.zFar);
        gluLookAt(v.eye[0], v.eye[1], v.eye[2], v.center[0], v.center[1], v.center[2], v.up[0], v.up[1], v.up[2]);
        const GlMatrix glu = projectionMatrix();
        glLoadIdentity();
        gfx::multPerspective(v.fov, v.aspect, v.zNear, v.zFar);
        gfx::multLookAt(v.eye[0], v.eye[1], v.eye[2], v.center[0], v.center[1], v.center[2], v.up[0], v.up[1],
                        v.up[2]);
        EXPECT_EQ(projectionMatrix(), glu);
    }
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

TEST_F(Projection, UndefinedPerspectiveLeavesTheMatrix) {
    gfx::Matrix4d m{};
    m[0] = 7.0;
    EXPECT_FALSE(gfx::perspectiveMatrix(45.0, 1.3, 5.0, 5.0, m));  // no depth range
    EXPECT_FALSE(gfx::perspectiveMatrix(0.0, 1.3, 1.0, 10.0, m));  // sine 0
    EXPECT_FALSE(gfx::perspectiveMatrix(45.0, 0.0, 1.0, 10.0, m));
    EXPECT_EQ(m[0], 7.0);
    ASSERT_TRUE(gfx::perspectiveMatrix(90.0, 2.0, 1.0, 3.0, m));
    EXPECT_NEAR(m[5], 1.0, 1e-15);  // cot 45 degrees
    EXPECT_NEAR(m[0], 0.5, 1e-15);
    EXPECT_EQ(m[10], -2.0);
    EXPECT_EQ(m[11], -1.0);
    EXPECT_EQ(m[14], -3.0);
    EXPECT_EQ(m[15], 0.0);
}

// The rings' disks (32 slices, one loop, sweep = start + 15) at start angles
// over the whole wrap, a full circle, a negative sweep, a disk with no hole
// and two loops: the same vertices as GLU's filled, flat-shaded disk.
TEST_F(Projection, PartialDiskEqualsGlusToTheBit) {
    struct Disk {
        double inner, outer;
        int slices, loops;
        double start, sweep;
    };
    std::vector<Disk> disks;
    for (double start = 0.0; start < 345.0; start += 13.7) disks.push_back({5.0, 5.0 + 4.0 * 0.85, 32, 1, start, start + 15.0});
    disks.push_back({1.0, 2.5, 32, 1, 0.0, 360.0});
    disks.push_back({2.0, 3.0, 17, 1, 200.0, -120.0});
    disks.push_back({0.0, 4.0, 12, 2, 30.0, 300.0});
    disks.push_back({1.0, 4.0, 300, 3, 10.0, 90.0});  // more slices than the cache: cut to 239

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-10.0, 10.0, -10.0, 10.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    GLUquadric* quadric = gluNewQuadric();
    ASSERT_NE(quadric, nullptr);
    gluQuadricNormals(quadric, GLU_FLAT);
    gluQuadricDrawStyle(quadric, GLU_FILL);
    int differing = 0;
    for (const Disk& d : disks) {
        SCOPED_TRACE(d.start);
        const std::vector<float> glu =
            feedback([&] { gluPartialDisk(quadric, d.inner, d.outer, d.slices, d.loops, d.start, d.sweep); });
        const std::vector<float> ours =
            feedback([&] { gfx::drawPartialDisk(d.inner, d.outer, d.slices, d.loops, d.start, d.sweep); });
        ASSERT_GT(glu.size(), 0u);
        ASSERT_EQ(ours.size(), glu.size());
#ifdef _WIN32
        if (ours != glu) ++differing;
#else
        EXPECT_EQ(ours, glu);
#endif
    }
    gluDeleteQuadric(quadric);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    // Windows' glu32 is not the reference GLU: its sines round their own way
    // (under Wine, one of these disks has other vertices), which is why the
    // program draws its disks itself. The bits are compared in the Linux build.
    if (differing > 0) {
        std::printf("glu32's vertices differ from the reference GLU's on %d of %zu disks\n", differing, disks.size());
    }

    // Bad disks draw nothing.
    for (const Disk& d : {Disk{1.0, 2.0, 1, 1, 0.0, 90.0}, Disk{1.0, 2.0, 8, 0, 0.0, 90.0},
                          Disk{1.0, 0.0, 8, 1, 0.0, 90.0}, Disk{-1.0, 2.0, 8, 1, 0.0, 90.0},
                          Disk{3.0, 2.0, 8, 1, 0.0, 90.0}}) {
        EXPECT_TRUE(feedback([&] { gfx::drawPartialDisk(d.inner, d.outer, d.slices, d.loops, d.start, d.sweep); }).empty());
    }
}

}  // namespace
