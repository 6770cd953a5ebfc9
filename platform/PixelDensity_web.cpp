#include "platform/PixelDensity.h"

namespace platform {

// The page hands the program its canvas's size in device pixels.
bool windowAsksHighDpi() { return false; }

}  // namespace platform
