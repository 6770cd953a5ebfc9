// The one place that includes the system's OpenGL 1.1 and GLU headers.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>
