// Follows the reference GLU's arithmetic; its notice is in THIRD-PARTY-NOTICES.txt.
#include "gfx/Projection.h"

#include "gfx/Trig.h"
#include "platform/Gl.h"

#include <cmath>

namespace gfx {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfTurnDegrees = 180.0;
constexpr double kFullTurnDegrees = 360.0;

Matrix4d identityd() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Unit length in floats: the sum of squares is a float sum, its square root
// rounded to float (the double root of a float rounds to the float root).
void normalize(float v[3]) {
    // The squares are summed in float and only the root is taken in double, so changing either
    // precision can change the last bit of the result.
    const float r = static_cast<float>(std::sqrt(static_cast<double>(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])));
    // A zero vector is left as it is, which avoids dividing by zero. In lookAtRotation, an eye
    // equal to the centre therefore gives zero side, up and forward rows, not NaNs.
    if (r == 0.0f) return;
    v[0] /= r;
    v[1] /= r;
    v[2] /= r;
}

// out must not be the same array as a or b, because its elements are written while the inputs are
// still being read.
void cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

bool perspectiveMatrix(double fovy, double aspect, double zNear, double zFar, Matrix4d& m) {
    // Half the field of view, in radians: fovy 90 gives 45 degrees, a cotangent of 1, and so m[5]
    // = 1 and m[0] = 1 / aspect.
    const double radians = fovy / 2 * kPi / kHalfTurnDegrees;
    const double deltaZ = zFar - zNear;
    const double s = sine(radians);
    if (deltaZ == 0 || s == 0 || aspect == 0) return false;
    const double cotangent = cosine(radians) / s;
    m = identityd();
    m[0] = cotangent / aspect;
    m[5] = cotangent;
    // With m[14] this maps the near plane to depth -1 and the far plane to 1. For zNear 1 and zFar
    // 3, m[10] is -2 and m[14] is -3: z = -1 gives -1 / 1, and z = -3 gives 3 / 3.
    m[10] = -(zFar + zNear) / deltaZ;
    // Puts -z into w, so the later division by w shrinks distant points; m[15] must then lose the
    // identity's 1.
    m[11] = -1;
    m[14] = -2 * zNear * zFar / deltaZ;
    m[15] = 0;
    return true;
}

Matrix4f lookAtRotation(double eyeX, double eyeY, double eyeZ, double centerX, double centerY, double centerZ,
                        double upX, double upY, double upZ) {
    // The subtraction is done in double and only the difference is rounded, which keeps precision
    // when eye and centre are both far from the origin.
    float forward[3] = {static_cast<float>(centerX - eyeX), static_cast<float>(centerY - eyeY),
                        static_cast<float>(centerZ - eyeZ)};
    float up[3] = {static_cast<float>(upX), static_cast<float>(upY), static_cast<float>(upZ)};
    float side[3];
    normalize(forward);
    cross(forward, up, side);  // side = forward x up
    normalize(side);
    // Replaces the caller's up, which need not be perpendicular to the view, so it must come after
    // side has been computed from it.
    cross(side, forward, up);  // up = side x forward
    // Each line here is one column in memory. Looking along -z with +y up gives side (1, 0, 0), up
    // (0, 1, 0) and -forward (0, 0, 1), the identity.
    return {side[0], up[0], -forward[0], 0.0f,  //
            side[1], up[1], -forward[1], 0.0f,  //
            side[2], up[2], -forward[2], 0.0f,  //
            0.0f,    0.0f,  0.0f,        1.0f};
}

void multPerspective(double fovy, double aspect, double zNear, double zFar) {
    Matrix4d m;
    // m is uninitialised until perspectiveMatrix succeeds; on failure the current GL matrix stays
    // as it was.
    if (perspectiveMatrix(fovy, aspect, zNear, zFar, m)) glMultMatrixd(m.data());
}

void multLookAt(double eyeX, double eyeY, double eyeZ, double centerX, double centerY, double centerZ, double upX,
                double upY, double upZ) {
    const Matrix4f m = lookAtRotation(eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ);
    glMultMatrixf(m.data());
    // GL multiplies on the right, so this later call acts on vertices first: the eye moves to the
    // origin, then the rotation turns the scene.
    glTranslated(-eyeX, -eyeY, -eyeZ);
}

int diskEdges(double startAngle, double sweepAngle, int slices, float* sines, float* cosines) {
    if (slices > kDiskMaxSlices) slices = kDiskMaxSlices;
    if (sweepAngle < -kFullTurnDegrees) sweepAngle = kFullTurnDegrees;
    if (sweepAngle > kFullTurnDegrees) sweepAngle = kFullTurnDegrees;
    // Start 90 with sweep -30 becomes start 60 with sweep 30, so the edges run in ascending angle
    // and the winding stays the same.
    if (sweepAngle < 0) {
        startAngle += sweepAngle;
        sweepAngle = -sweepAngle;
    }
    // The offset is a float; each edge's angle a double sum rounded to float.
    const float angleOffset = static_cast<float>(startAngle / kHalfTurnDegrees * kPi);
    for (int i = 0; i <= slices; ++i) {
        // slices must not be 0 here. With a sweep of 180 and 4 slices, edge 2 lies pi / 2 past the
        // offset.
        const float angle = static_cast<float>(angleOffset + ((kPi * sweepAngle) / kHalfTurnDegrees) * i / slices);
        sines[i] = static_cast<float>(sine(static_cast<double>(angle)));
        cosines[i] = static_cast<float>(cosine(static_cast<double>(angle)));
    }
    // The rounded angles of the first and last edge can give slightly different sines; copying the
    // first closes the seam exactly.
    if (sweepAngle == kFullTurnDegrees) {
        sines[slices] = sines[0];
        cosines[slices] = cosines[0];
    }
    return slices;
}

void drawPartialDisk(double innerRadius, double outerRadius, int slices, int loops, double startAngle,
                     double sweepAngle) {
    if (slices < 2 || loops < 1 || outerRadius <= 0.0 || innerRadius < 0.0 || innerRadius > outerRadius) return;
    float sines[kDiskMaxSlices + 1];
    float cosines[kDiskMaxSlices + 1];
    // The loops below must use the returned count, since a larger request would run past the
    // arrays.
    slices = diskEdges(startAngle, sweepAngle, slices, sines, cosines);
    const float deltaRadius = static_cast<float>(outerRadius - innerRadius);

    glNormal3f(0.0f, 0.0f, 1.0f);
    int finish = loops;
    // The fan takes the innermost loop and the strips the rest: radius 10 with 4 loops gives a fan
    // of radius 2.5 and strips from 10 to 7.5, 5 and 2.5.
    if (innerRadius == 0.0) {
        finish = loops - 1;
        glBegin(GL_TRIANGLE_FAN);
        glVertex3f(0.0f, 0.0f, 0.0f);
        const float radiusLow =
            static_cast<float>(outerRadius - deltaRadius * (static_cast<float>(loops - 1) / loops));
        // The angles grow clockwise, so the fan walks them backwards to wind counter-clockwise
        // seen from +z, as the strips do.
        for (int i = slices; i >= 0; --i) glVertex3f(radiusLow * sines[i], radiusLow * cosines[i], 0.0f);
        glEnd();
    }
    for (int j = 0; j < finish; ++j) {
        const float radiusLow = static_cast<float>(outerRadius - deltaRadius * (static_cast<float>(j) / loops));
        const float radiusHigh =
            static_cast<float>(outerRadius - deltaRadius * (static_cast<float>(j + 1) / loops));
        glBegin(GL_QUAD_STRIP);
        for (int i = 0; i <= slices; ++i) {
            glVertex3f(radiusLow * sines[i], radiusLow * cosines[i], 0.0f);
            glVertex3f(radiusHigh * sines[i], radiusHigh * cosines[i], 0.0f);
        }
        glEnd();
    }
}

}  // namespace gfx
