// Whether reading the picture back in the middle of a frame is cheap: a copy
// on a native driver (Mesa's llvmpipe keeps the picture in memory), a wait
// for the whole pipeline in a browser's WebGL. Drawing that reads the
// picture to save work (gfx::SaturationSkippingDraw) is on only where it is.
#pragma once

namespace platform {

bool pixelReadBackIsCheap();

// Reads level `level` of the texture bound to GL_TEXTURE_2D, width x height
// texels of 4 floats (RGBA as the sampler sees them); false where GL cannot
// read a texture back (WebGL), which leaves `rgba` as it was.
bool readTextureLevel(int level, int width, int height, float* rgba);

}  // namespace platform
