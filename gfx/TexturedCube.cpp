#include "gfx/TexturedCube.h"

#include "platform/Gl.h"

#include <cstddef>
#include <iterator>

namespace gfx {

void sendTexturedCube(unsigned int mode, float halfSize, bool withTexCoords) {
    glBegin(mode);
    for (const CubeCorner& c : kTexturedCube) {
        if (withTexCoords) glTexCoord2f(c.s, c.t);
        glVertex3f(c.x * halfSize, c.y * halfSize, c.z * halfSize);
    }
    glEnd();
}

void drawTexturedCubeArrays(unsigned int mode, float halfSize, bool withTexCoords) {
    // The same floats the immediate-mode batch sends, products included, so
    // the two draw the same pixels; one draw call instead of 48 calls.
    constexpr std::size_t kCorners = std::size(kTexturedCube);
    CubeCorner corners[kCorners];
    for (std::size_t i = 0; i < kCorners; ++i) {
        const CubeCorner& c = kTexturedCube[i];
        corners[i] = CubeCorner{c.s, c.t, c.x * halfSize, c.y * halfSize, c.z * halfSize};
    }
    constexpr GLsizei kStride = sizeof(CubeCorner);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, kStride, &corners[0].x);
    if (withTexCoords) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, kStride, &corners[0].s);
    }
    glDrawArrays(mode, 0, static_cast<GLsizei>(kCorners));
    if (withTexCoords) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    // The current texture coordinate is left undefined by an array draw:
    // it is set to the last corner's, as the batch leaves it.
    if (withTexCoords) glTexCoord2f(kTexturedCube[kCorners - 1].s, kTexturedCube[kCorners - 1].t);
}

}  // namespace gfx
