// The camera's projection and view matrices and the partial disk, computed
// by the program itself instead of GLU: Windows' glu32 (Wine's own, too) is
// another implementation of these formulas, with its C library's sine and
// cosine. The arithmetic here is that of the reference GLU, step for step and
// in the same precisions (float where it keeps floats), with gfx::sine /
// gfx::cosine, so both builds put the same numbers into GL and Linux keeps
// the pixels it drew through GLU.
#pragma once

#include <array>

namespace gfx {

// Column-major, as glMultMatrix takes them.
using Matrix4d = std::array<double, 16>;
using Matrix4f = std::array<float, 16>;

// The perspective of a vertical field of view in degrees; false (and the
// matrix untouched) where it is undefined: zFar == zNear, a field of view
// whose sine is 0, or aspect 0.
bool perspectiveMatrix(double fovy, double aspect, double zNear, double zFar, Matrix4d& m);

// The rotation part of a look-at view (side, up, -forward in the rows), in
// floats; the translation by -eye follows it as a separate step.
Matrix4f lookAtRotation(double eyeX, double eyeY, double eyeZ, double centerX, double centerY, double centerZ,
                        double upX, double upY, double upZ);

// Multiply the current matrix by the perspective, then by the look-at (the
// rotation, then a translation by -eye), as gluPerspective and gluLookAt do.
void multPerspective(double fovy, double aspect, double zNear, double zFar);
void multLookAt(double eyeX, double eyeY, double eyeZ, double centerX, double centerY, double centerZ, double upX,
                double upY, double upZ);

// The most slices a disk takes; more are cut to this.
constexpr int kDiskMaxSlices = 239;

// The sines and cosines of a partial disk's slice edges: slices + 1 angles
// from startAngle (degrees, clockwise from +y) over sweepAngle, as floats.
// The sweep is clamped to [-360, 360] (below -360 it is taken as 360) and a
// negative one turns into a positive one from startAngle + sweepAngle; a full
// circle repeats the first edge as the last. Returns the slice count used.
int diskEdges(double startAngle, double sweepAngle, int slices, float* sines, float* cosines);

// A filled partial disk in the z = 0 plane, facing +z (normal (0, 0, 1)),
// without texture coordinates: `loops` quad strips from outerRadius in to
// innerRadius (a triangle fan for the innermost loop when innerRadius is 0).
// Nothing is drawn for fewer than 2 slices, fewer than 1 loop, outerRadius
// <= 0, innerRadius < 0 or innerRadius > outerRadius. Allocates nothing.
void drawPartialDisk(double innerRadius, double outerRadius, int slices, int loops, double startAngle,
                     double sweepAngle);

}  // namespace gfx
