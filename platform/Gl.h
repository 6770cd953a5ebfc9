// The one place that includes the system's OpenGL 1.1 and GLU headers.
#pragma once

#ifdef _WIN32
// Windows' gl.h needs windows.h; only its core, and without the min / max macros.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#endif

#include <GL/gl.h>
#include <GL/glu.h>

#ifdef __EMSCRIPTEN__
// The WebAssembly build draws through Emscripten's GL emulation: what it
// lacks is done in the program's own layer.
#include "platform/GlCompat_web.h"
#endif

#ifdef _WIN32
// windows.h defines these as empty words; the program uses them as names.
#undef near
#undef far
#endif

namespace platform {

// GL_BGRA (GL 1.2), which Windows' GL 1.1 header does not name: the byte
// order of the drawable itself, read back without a swizzle.
constexpr GLenum kGlBgra = 0x80E1;

}  // namespace platform
