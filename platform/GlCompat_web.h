// The fixed-function calls that Emscripten's OpenGL emulation (over WebGL)
// lacks, throws on or ignores, done in the program's own code so that the
// browser draws what the desktop draws. platform/Gl.h includes this in the
// WebAssembly build only; the names below then replace the GL calls of every
// unit that draws.
//
// glBegin / glEnd blocks are recorded and sent on as independent triangles
// with every attribute given for every vertex (the emulation breaks on an
// attribute given for only some vertices, and throws on quad strips and
// polygons); flat shading gives each triangle its provoking vertex's colour.
// Lines wider than one pixel, stippled or smooth are drawn as triangles in
// window coordinates: wide ones as the desktop's rasteriser widens them (along
// the minor axis), stippled ones as dashes counted in window pixels, smooth
// ones with their edges' coverage as alpha. glPushAttrib / glPopAttrib keep
// the state groups the program uses (enables, blending, depth, scissor, clear
// colour, colour mask, lines, shading, current colour); gluBuild2DMipmaps
// halves the picture itself as GLU does; glTexCoord4f divides by q.
#pragma once

void morunGlBegin(GLenum mode);
void morunGlEnd();
void morunGlVertex2f(GLfloat x, GLfloat y);
void morunGlVertex3f(GLfloat x, GLfloat y, GLfloat z);
void morunGlTexCoord2f(GLfloat s, GLfloat t);
void morunGlTexCoord4f(GLfloat s, GLfloat t, GLfloat r, GLfloat q);
void morunGlColor3f(GLfloat r, GLfloat g, GLfloat b);
void morunGlColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void morunGlColor4fv(const GLfloat* c);
void morunGlNormal3f(GLfloat x, GLfloat y, GLfloat z);
void morunGlEnable(GLenum cap);
void morunGlDisable(GLenum cap);
GLboolean morunGlIsEnabled(GLenum cap);
void morunGlLineWidth(GLfloat width);
void morunGlLineStipple(GLint factor, GLushort pattern);
void morunGlShadeModel(GLenum mode);
void morunGlPushAttrib(GLbitfield mask);
void morunGlPopAttrib();
void morunGlHint(GLenum target, GLenum mode);
void morunGlReadBuffer(GLenum mode);
void morunGlGetFloatv(GLenum pname, GLfloat* params);
void morunGlGetIntegerv(GLenum pname, GLint* params);
void morunGlPixelStorei(GLenum pname, GLint param);
void morunGlTexParameteri(GLenum target, GLenum pname, GLint param);
void morunGlTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                       GLenum format, GLenum type, const void* pixels);
GLint morunGluBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei width, GLsizei height, GLenum format,
                             GLenum type, const void* data);

#ifndef MORUN_GL_COMPAT_BODY
#define glBegin morunGlBegin
#define glEnd morunGlEnd
#define glVertex2f morunGlVertex2f
#define glVertex3f morunGlVertex3f
#define glTexCoord2f morunGlTexCoord2f
#define glTexCoord4f morunGlTexCoord4f
#define glColor3f morunGlColor3f
#define glColor4f morunGlColor4f
#define glColor4fv morunGlColor4fv
#define glNormal3f morunGlNormal3f
#define glEnable morunGlEnable
#define glDisable morunGlDisable
#define glIsEnabled morunGlIsEnabled
#define glLineWidth morunGlLineWidth
#define glLineStipple morunGlLineStipple
#define glShadeModel morunGlShadeModel
#define glPushAttrib morunGlPushAttrib
#define glPopAttrib morunGlPopAttrib
#define glHint morunGlHint
#define glReadBuffer morunGlReadBuffer
#define glGetFloatv morunGlGetFloatv
#define glGetIntegerv morunGlGetIntegerv
#define glPixelStorei morunGlPixelStorei
#define glTexParameteri morunGlTexParameteri
#define glTexImage2D morunGlTexImage2D
#define gluBuild2DMipmaps morunGluBuild2DMipmaps
#endif
