// The textured cube both the test scene and the cube grid draw: six faces of
// four corners, each corner a texture coordinate (s, t) and a vertex whose
// coordinates are +-1, scaled by the half size.
#pragma once

namespace gfx {

struct CubeCorner {
    float s, t;
    float x, y, z;
};

inline constexpr CubeCorner kTexturedCube[24] = {
    // z = +1 (front)
    {0, 0, -1, -1, 1}, {1, 0, 1, -1, 1}, {1, 1, 1, 1, 1}, {0, 1, -1, 1, 1},
    // z = -1 (back)
    {1, 0, -1, -1, -1}, {1, 1, -1, 1, -1}, {0, 1, 1, 1, -1}, {0, 0, 1, -1, -1},
    // y = +1 (top)
    {0, 1, -1, 1, -1}, {0, 0, -1, 1, 1}, {1, 0, 1, 1, 1}, {1, 1, 1, 1, -1},
    // y = -1 (bottom)
    {1, 1, -1, -1, -1}, {0, 1, 1, -1, -1}, {0, 0, 1, -1, 1}, {1, 0, -1, -1, 1},
    // x = +1 (right)
    {1, 0, 1, -1, -1}, {1, 1, 1, 1, -1}, {0, 1, 1, 1, 1}, {0, 0, 1, -1, 1},
    // x = -1 (left)
    {0, 0, -1, -1, -1}, {1, 0, -1, -1, 1}, {1, 1, -1, 1, 1}, {0, 1, -1, 1, -1},
};

// Sends the 24 corners as one batch of `mode` (GL_QUADS, GL_LINE_STRIP, ...),
// with their texture coordinates when asked.
void sendTexturedCube(unsigned int mode, float halfSize, bool withTexCoords);

// The same corners drawn from a client vertex array in one call (the array
// state is enabled and disabled around it); same pixels, less driver work.
void drawTexturedCubeArrays(unsigned int mode, float halfSize, bool withTexCoords);

}  // namespace gfx
