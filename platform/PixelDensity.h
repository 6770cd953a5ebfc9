// Whether a window asks the system for the display's full pixel density.
// A desktop window does: on a high-density display its drawable is larger
// than its size in points. The web page sizes the canvas's backing store
// itself, already in device pixels, so there the window must not multiply
// it by the density again.
#pragma once

namespace platform {

bool windowAsksHighDpi();

}  // namespace platform
