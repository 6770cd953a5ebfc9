#include "gfx/TexturedCube.h"

#include "platform/Gl.h"

namespace gfx {

void sendTexturedCube(unsigned int mode, float halfSize, bool withTexCoords) {
    glBegin(mode);
    for (const CubeCorner& c : kTexturedCube) {
        if (withTexCoords) glTexCoord2f(c.s, c.t);
        glVertex3f(c.x * halfSize, c.y * halfSize, c.z * halfSize);
    }
    glEnd();
}

}  // namespace gfx
