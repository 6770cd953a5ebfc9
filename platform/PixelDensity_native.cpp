/*
 * Gives one constant answer for desktop windows, without querying any display.
 */
#include "platform/PixelDensity.h"

namespace platform {

bool windowAsksHighDpi() { return true; }

}  // namespace platform
