// Whether reading the picture back in the middle of a frame is cheap: a copy
// on a native driver (Mesa's llvmpipe keeps the picture in memory), a wait
// for the whole pipeline in a browser's WebGL. Drawing that reads the
// picture to save work (gfx::SaturationSkippingDraw) is on only where it is.
#pragma once

namespace platform {

bool pixelReadBackIsCheap();

}  // namespace platform
