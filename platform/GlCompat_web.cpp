// The WebAssembly build's fixed-function layer over Emscripten's GL
// emulation (see GlCompat_web.h). Calls here reach the emulation itself.
#define MORUN_GL_COMPAT_BODY
#include "platform/Gl.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

namespace {

constexpr int kStippleBits = 16;
// The pixel box a smooth line's coverage is taken over.
constexpr float kPixel = 1.0f;
// GL's enums that WebGL-era headers may lack names for.
constexpr GLenum kBlendSrcRgb = 0x80C9;
constexpr GLenum kBlendDstRgb = 0x80C8;

struct Vertex {
    std::array<GLfloat, 4> position{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<GLfloat, 4> colour{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<GLfloat, 2> texCoord{0.0f, 0.0f};
    std::array<GLfloat, 3> normal{0.0f, 0.0f, 1.0f};
};

struct Attributes {
    GLbitfield mask = 0;
    std::map<GLenum, bool> caps;
    GLint blend[2] = {};
    GLint depthFunc = GL_LESS;
    GLboolean depthMask = GL_TRUE;
    GLfloat clearDepth = 1.0f;
    GLfloat clearColour[4] = {};
    GLboolean colourMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    GLint scissor[4] = {};
    GLfloat lineWidth = 1.0f;
    GLint stippleFactor = 1;
    GLushort stipplePattern = 0xFFFF;
    GLenum shadeModel = GL_SMOOTH;
    Vertex current;
};

// Everything the emulation keeps between calls, in one record.
struct State {
    bool inBlock = false;
    GLenum mode = GL_TRIANGLES;
    Vertex current;  // the current colour, texture coordinate and normal
    std::vector<Vertex> block;
    std::map<GLenum, bool> caps;
    GLfloat lineWidth = 1.0f;
    GLint stippleFactor = 1;
    GLushort stipplePattern = 0xFFFF;
    GLenum shadeModel = GL_SMOOTH;
    int trianglesSent = 0;                   // of the block being sent (kTrianglesPerBlock)
    std::vector<Attributes> attributeStack;  // glPushAttrib's
};

State& state() {
    static State s;
    return s;
}

bool enabled(GLenum cap) {
    const auto found = state().caps.find(cap);
    return found != state().caps.end() && found->second;
}

void sendVertex(const Vertex& v, const std::array<GLfloat, 4>& colour) {
    glColor4f(colour[0], colour[1], colour[2], colour[3]);
    glTexCoord2f(v.texCoord[0], v.texCoord[1]);
    glNormal3f(v.normal[0], v.normal[1], v.normal[2]);
    glVertex3f(v.position[0], v.position[1], v.position[2]);
}

// The emulation keeps a block's vertices in a temporary buffer of its own,
// at most 2 MB: longer blocks go as several.
constexpr int kTrianglesPerBlock = 8192;

// Triangle (a, b, c) of the block, coloured by vertex p when shading is flat.
void sendTriangle(const std::vector<Vertex>& v, std::size_t a, std::size_t b, std::size_t c, std::size_t p) {
    if (++state().trianglesSent > kTrianglesPerBlock) {
        glEnd();
        glBegin(GL_TRIANGLES);
        state().trianglesSent = 1;
    }
    const bool flat = state().shadeModel == GL_FLAT;
    for (std::size_t i : {a, b, c}) sendVertex(v[i], flat ? v[p].colour : v[i].colour);
}

void sendFaces(GLenum mode, const std::vector<Vertex>& v) {
    const std::size_t n = v.size();
    glBegin(GL_TRIANGLES);
    state().trianglesSent = 0;
    switch (mode) {
        case GL_TRIANGLES:
            for (std::size_t i = 0; i + 2 < n; i += 3) sendTriangle(v, i, i + 1, i + 2, i + 2);
            break;
        case GL_TRIANGLE_STRIP:
            for (std::size_t i = 0; i + 2 < n; ++i) {
                if (i % 2 == 0) sendTriangle(v, i, i + 1, i + 2, i + 2);
                else sendTriangle(v, i + 1, i, i + 2, i + 2);
            }
            break;
        case GL_TRIANGLE_FAN:
            for (std::size_t i = 1; i + 1 < n; ++i) sendTriangle(v, 0, i, i + 1, i + 1);
            break;
        case GL_QUADS:
            for (std::size_t i = 0; i + 3 < n; i += 4) {
                sendTriangle(v, i, i + 1, i + 2, i + 3);
                sendTriangle(v, i, i + 2, i + 3, i + 3);
            }
            break;
        case GL_QUAD_STRIP:
            for (std::size_t i = 0; i + 3 < n; i += 2) {
                sendTriangle(v, i, i + 1, i + 3, i + 3);
                sendTriangle(v, i, i + 3, i + 2, i + 3);
            }
            break;
        case GL_POLYGON:
            for (std::size_t i = 1; i + 1 < n; ++i) sendTriangle(v, 0, i, i + 1, 0);
            break;
        default:
            break;
    }
    glEnd();
}

// Lines as the emulation draws them: one pixel wide, aliased, solid.
bool plainLines() { return state().lineWidth <= 1.0f && !enabled(GL_LINE_SMOOTH) && !enabled(GL_LINE_STIPPLE); }

using Matrix = std::array<GLfloat, 16>;

std::array<GLfloat, 4> transform(const Matrix& m, const std::array<GLfloat, 4>& p) {
    std::array<GLfloat, 4> r{};
    for (int row = 0; row < 4; ++row) {
        r[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row] * p[3];
    }
    return r;
}

// A vertex carried to window coordinates (x, y in pixels, z as an eye depth
// under glOrtho(0, w, 0, h, 0, 1)), with its attributes.
struct WindowVertex {
    GLfloat x = 0.0f, y = 0.0f, z = 0.0f;
    Vertex source;
};

WindowVertex toWindow(const GLint* viewport, const std::array<GLfloat, 4>& clip, const Vertex& v) {
    WindowVertex out;
    const GLfloat x = clip[0] / clip[3], y = clip[1] / clip[3], z = clip[2] / clip[3];
    out.x = static_cast<GLfloat>(viewport[0]) + (x + 1.0f) * 0.5f * static_cast<GLfloat>(viewport[2]);
    out.y = static_cast<GLfloat>(viewport[1]) + (y + 1.0f) * 0.5f * static_cast<GLfloat>(viewport[3]);
    out.z = -(z + 1.0f) * 0.5f;
    out.source = v;
    return out;
}

// Segment a-b (clip coordinates ca, cb) cut at the near plane (z = -w), as
// GL clips it; false when none of it is in front.
bool clipNear(std::array<GLfloat, 4>& ca, Vertex& a, std::array<GLfloat, 4>& cb, Vertex& b) {
    const GLfloat da = ca[2] + ca[3], db = cb[2] + cb[3];
    if (da < 0.0f && db < 0.0f) return false;
    if (da >= 0.0f && db >= 0.0f) return true;
    const GLfloat f = da / (da - db);
    std::array<GLfloat, 4> c{};
    for (int i = 0; i < 4; ++i) c[i] = ca[i] + (cb[i] - ca[i]) * f;
    Vertex v = a;
    for (int i = 0; i < 4; ++i) v.colour[i] = a.colour[i] + (b.colour[i] - a.colour[i]) * f;
    for (int i = 0; i < 2; ++i) v.texCoord[i] = a.texCoord[i] + (b.texCoord[i] - a.texCoord[i]) * f;
    if (da < 0.0f) {
        ca = c;
        a = v;
    } else {
        cb = c;
        b = v;
    }
    return true;
}

Vertex mix(const WindowVertex& a, const WindowVertex& b, float f, float dx, float dy, float alpha) {
    Vertex v;
    const Vertex& va = a.source;
    const Vertex& vb = b.source;
    v.position = {a.x + (b.x - a.x) * f + dx, a.y + (b.y - a.y) * f + dy, a.z + (b.z - a.z) * f, 1.0f};
    for (int i = 0; i < 4; ++i) v.colour[i] = va.colour[i] + (vb.colour[i] - va.colour[i]) * f;
    v.colour[3] *= alpha;
    for (int i = 0; i < 2; ++i) v.texCoord[i] = va.texCoord[i] + (vb.texCoord[i] - va.texCoord[i]) * f;
    v.normal = va.normal;
    return v;
}

// A band of the piece [f0, f1] of segment a-b, between offsets o0 and o1
// (pixels across the line, along (nx, ny)), alpha a0 at o0 and a1 at o1.
void band(std::vector<Vertex>& out, const WindowVertex& a, const WindowVertex& b, float f0, float f1, float nx,
          float ny, float o0, float o1, float a0, float a1) {
    out.push_back(mix(a, b, f0, nx * o0, ny * o0, a0));
    out.push_back(mix(a, b, f1, nx * o0, ny * o0, a0));
    out.push_back(mix(a, b, f1, nx * o1, ny * o1, a1));
    out.push_back(mix(a, b, f0, nx * o1, ny * o1, a1));
}

// The piece [f0, f1] of the segment as quads: a wide aliased line is widened
// along its minor axis; a smooth one across its direction, with the
// coverage of a one-pixel box as alpha (a plateau, ramps at both edges).
void linePiece(std::vector<Vertex>& out, const WindowVertex& a, const WindowVertex& b, float f0, float f1) {
    float width = std::max(state().lineWidth, 0.0f);
    const float dx = b.x - a.x, dy = b.y - a.y;
    if (!enabled(GL_LINE_SMOOTH)) {
        const float half = std::max(width, kPixel) * 0.5f;
        const bool xMajor = std::fabs(dx) >= std::fabs(dy);
        band(out, a, b, f0, f1, xMajor ? 0.0f : 1.0f, xMajor ? 1.0f : 0.0f, -half, half, 1.0f, 1.0f);
        return;
    }
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length <= 0.0f) return;
    const float nx = -dy / length, ny = dx / length;
    // A smooth line is at least a pixel wide, as the desktop's GL clamps it.
    width = std::max(width, kPixel);
    const float plateau = std::fabs(width - kPixel) * 0.5f;
    const float outer = (width + kPixel) * 0.5f;
    const float peak = std::min(width, kPixel) / kPixel;
    band(out, a, b, f0, f1, nx, ny, -plateau, plateau, peak, peak);
    band(out, a, b, f0, f1, nx, ny, plateau, outer, peak, 0.0f);
    band(out, a, b, f0, f1, nx, ny, -outer, -plateau, 0.0f, peak);
}

// The part [f0, f1] of segment a-b inside the viewport widened by `margin`
// pixels (Liang-Barsky); false when none of it is.
bool insideViewport(const WindowVertex& a, const WindowVertex& b, const GLint* viewport, float margin, float& f0,
                    float& f1) {
    f0 = 0.0f;
    f1 = 1.0f;
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float p[4] = {-dx, dx, -dy, dy};
    const float q[4] = {a.x - (static_cast<float>(viewport[0]) - margin),
                        static_cast<float>(viewport[0] + viewport[2]) + margin - a.x,
                        a.y - (static_cast<float>(viewport[1]) - margin),
                        static_cast<float>(viewport[1] + viewport[3]) + margin - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0f) {
            if (q[i] < 0.0f) return false;
            continue;
        }
        const float r = q[i] / p[i];
        if (p[i] < 0.0f) f0 = std::max(f0, r);
        else f1 = std::min(f1, r);
    }
    return f0 < f1;
}

// One segment, cut into the stipple's dashes; `counter` is the stipple's
// position in window pixels along the major axis, carried along a strip.
// Only the part inside the viewport is drawn (a segment reaching far beyond
// it would be cut into dashes nobody sees).
void lineSegment(std::vector<Vertex>& out, const WindowVertex& a, const WindowVertex& b, const GLint* viewport,
                 float& counter) {
    const float length = std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    float f0 = 0.0f, f1 = 1.0f;
    const bool visible = insideViewport(a, b, viewport, state().lineWidth + kPixel, f0, f1);
    if (visible && !enabled(GL_LINE_STIPPLE)) linePiece(out, a, b, f0, f1);
    if (visible && enabled(GL_LINE_STIPPLE) && length > 0.0f) {
        const float factor = static_cast<float>(std::max(state().stippleFactor, 1));
        float p = f0 * length;
        const float end = f1 * length;
        while (p < end) {
            const float step = std::floor((counter + p) / factor);
            const int bit = static_cast<int>(std::fmod(step, static_cast<float>(kStippleBits)));
            const float next = std::min(end, std::max((step + 1.0f) * factor - counter, p + kPixel));
            if ((state().stipplePattern >> bit) & 1u) linePiece(out, a, b, p / length, next / length);
            p = next;
        }
    }
    counter += length;
}

void sendLines(GLenum mode, const std::vector<Vertex>& v) {
    Matrix modelview{}, projection{};
    GLint viewport[4] = {};
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview.data());
    glGetFloatv(GL_PROJECTION_MATRIX, projection.data());
    glGetIntegerv(GL_VIEWPORT, viewport);
    std::vector<std::array<GLfloat, 4>> clip(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) clip[i] = transform(projection, transform(modelview, v[i].position));
    std::vector<Vertex> quads;
    float counter = 0.0f;
    auto segment = [&](std::size_t i, std::size_t j) {
        std::array<GLfloat, 4> ci = clip[i], cj = clip[j];
        Vertex vi = v[i], vj = v[j];
        if (!clipNear(ci, vi, cj, vj) || ci[3] <= 0.0f || cj[3] <= 0.0f) return;
        lineSegment(quads, toWindow(viewport, ci, vi), toWindow(viewport, cj, vj), viewport, counter);
    };
    if (mode == GL_LINES) {
        for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
            counter = 0.0f;
            segment(i, i + 1);
        }
    } else {
        for (std::size_t i = 0; i + 1 < v.size(); ++i) segment(i, i + 1);
        if (mode == GL_LINE_LOOP && v.size() > 2) segment(v.size() - 1, 0);
    }
    if (quads.empty()) return;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, viewport[2], 0.0, viewport[3], 0.0, 1.0);
    glTranslatef(static_cast<GLfloat>(-viewport[0]), static_cast<GLfloat>(-viewport[1]), 0.0f);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    const GLenum shade = state().shadeModel;
    state().shadeModel = GL_SMOOTH;  // a line's colour already follows the shading
    sendFaces(GL_QUADS, quads);
    state().shadeModel = shade;
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void restoreCurrent() {
    const Vertex& c = state().current;
    glColor4f(c.colour[0], c.colour[1], c.colour[2], c.colour[3]);
    glTexCoord2f(c.texCoord[0], c.texCoord[1]);
    glNormal3f(c.normal[0], c.normal[1], c.normal[2]);
}

// The caps the emulation itself keeps (fixed-function ones) or WebGL refuses:
// only recorded here.
bool ownCap(GLenum cap) { return cap == GL_LINE_SMOOTH || cap == GL_LINE_STIPPLE || cap == GL_POLYGON_SMOOTH; }


std::vector<Attributes>& attributeStack() { return state().attributeStack; }

void setCap(GLenum cap, bool on) {
    state().caps[cap] = on;
    if (ownCap(cap)) return;
    if (on) glEnable(cap);
    else glDisable(cap);
}

// Halves an RGBA or RGB image as GLU does: each texel the rounded mean of a
// 2 x 2 box (a side of 1 stays 1).
std::vector<std::uint8_t> halve(const std::vector<std::uint8_t>& in, int w, int h, int channels, int& ow, int& oh) {
    ow = std::max(w / 2, 1);
    oh = std::max(h / 2, 1);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(ow) * oh * channels);
    for (int y = 0; y < oh; ++y) {
        for (int x = 0; x < ow; ++x) {
            const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
            const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
            for (int c = 0; c < channels; ++c) {
                auto at = [&](int xx, int yy) { return in[(static_cast<std::size_t>(yy) * w + xx) * channels + c]; };
                const int sum = at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1);
                out[(static_cast<std::size_t>(y) * ow + x) * channels + c] = static_cast<std::uint8_t>((sum + 2) / 4);
            }
        }
    }
    return out;
}

// WebGL 1 stores a texture in the format it is given: the internal format
// asked for (GL_RGBA8 for an RGB picture too) becomes the data's own.
GLint unsizedFormat(GLint, GLenum format) { return static_cast<GLint>(format); }

}  // namespace

void morunGlBegin(GLenum mode) {
    State& s = state();
    s.inBlock = true;
    s.mode = mode;
    s.block.clear();
}

void morunGlEnd() {
    State& s = state();
    if (!s.inBlock) return;
    s.inBlock = false;
    const bool lines = s.mode == GL_LINES || s.mode == GL_LINE_STRIP || s.mode == GL_LINE_LOOP;
    if (s.mode == GL_POINTS || (lines && plainLines())) {
        glBegin(s.mode);
        for (const Vertex& v : s.block) sendVertex(v, v.colour);
        glEnd();
    } else if (lines) {
        sendLines(s.mode, s.block);
    } else {
        sendFaces(s.mode, s.block);
    }
    restoreCurrent();
}

void morunGlVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    State& s = state();
    Vertex v = s.current;
    v.position = {x, y, z, 1.0f};
    if (s.inBlock) s.block.push_back(v);
}

void morunGlVertex2f(GLfloat x, GLfloat y) { morunGlVertex3f(x, y, 0.0f); }

void morunGlTexCoord2f(GLfloat s, GLfloat t) {
    // Outside a block only remembered: the emulation takes immediate-mode
    // attributes only between glBegin and glEnd (it throws before the first
    // block), and every vertex of a block is given the current ones.
    state().current.texCoord = {s, t};
}

void morunGlTexCoord4f(GLfloat s, GLfloat t, GLfloat, GLfloat q) {
    // Projective coordinates: the texture is looked up at (s / q, t / q).
    const GLfloat w = q != 0.0f ? q : 1.0f;
    morunGlTexCoord2f(s / w, t / w);
}

void morunGlColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    state().current.colour = {r, g, b, a};
    if (!state().inBlock) glColor4f(r, g, b, a);
}

void morunGlColor3f(GLfloat r, GLfloat g, GLfloat b) { morunGlColor4f(r, g, b, 1.0f); }

void morunGlColor4fv(const GLfloat* c) { morunGlColor4f(c[0], c[1], c[2], c[3]); }

void morunGlNormal3f(GLfloat x, GLfloat y, GLfloat z) {
    state().current.normal = {x, y, z};  // outside a block only remembered, as texture coordinates are
}

void morunGlEnable(GLenum cap) { setCap(cap, true); }

void morunGlDisable(GLenum cap) { setCap(cap, false); }

GLboolean morunGlIsEnabled(GLenum cap) { return enabled(cap) ? GL_TRUE : GL_FALSE; }

void morunGlLineWidth(GLfloat width) { state().lineWidth = width; }

void morunGlLineStipple(GLint factor, GLushort pattern) {
    state().stippleFactor = factor;
    state().stipplePattern = pattern;
}

void morunGlShadeModel(GLenum mode) { state().shadeModel = mode; }

void morunGlPushAttrib(GLbitfield mask) {
    Attributes a;
    a.mask = mask;
    a.caps = state().caps;
    glGetIntegerv(kBlendSrcRgb, &a.blend[0]);
    glGetIntegerv(kBlendDstRgb, &a.blend[1]);
    glGetIntegerv(GL_DEPTH_FUNC, &a.depthFunc);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &a.depthMask);
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &a.clearDepth);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, a.clearColour);
    glGetBooleanv(GL_COLOR_WRITEMASK, a.colourMask);
    glGetIntegerv(GL_SCISSOR_BOX, a.scissor);
    a.lineWidth = state().lineWidth;
    a.stippleFactor = state().stippleFactor;
    a.stipplePattern = state().stipplePattern;
    a.shadeModel = state().shadeModel;
    a.current = state().current;
    attributeStack().push_back(a);
}

void morunGlPopAttrib() {
    if (attributeStack().empty()) return;
    const Attributes a = attributeStack().back();
    attributeStack().pop_back();
    const GLbitfield m = a.mask;
    auto restoreCaps = [&](std::initializer_list<GLenum> caps) {
        for (GLenum cap : caps) {
            const auto found = a.caps.find(cap);
            setCap(cap, found != a.caps.end() && found->second);
        }
    };
    if (m & GL_ENABLE_BIT) {
        std::map<GLenum, bool> all = a.caps;
        for (const auto& [cap, on] : state().caps) all.emplace(cap, false);
        for (const auto& [cap, on] : all) setCap(cap, on);
    }
    if (m & GL_COLOR_BUFFER_BIT) {
        restoreCaps({GL_BLEND, GL_ALPHA_TEST});
        glBlendFunc(a.blend[0], a.blend[1]);  // the program sets colour and alpha factors together
        glClearColor(a.clearColour[0], a.clearColour[1], a.clearColour[2], a.clearColour[3]);
        glColorMask(a.colourMask[0], a.colourMask[1], a.colourMask[2], a.colourMask[3]);
    }
    if (m & GL_DEPTH_BUFFER_BIT) {
        restoreCaps({GL_DEPTH_TEST});
        glDepthFunc(a.depthFunc);
        glDepthMask(a.depthMask);
        glClearDepth(a.clearDepth);
    }
    if (m & GL_SCISSOR_BIT) {
        restoreCaps({GL_SCISSOR_TEST});
        glScissor(a.scissor[0], a.scissor[1], a.scissor[2], a.scissor[3]);
    }
    if (m & GL_LINE_BIT) {
        restoreCaps({GL_LINE_SMOOTH, GL_LINE_STIPPLE});
        state().lineWidth = a.lineWidth;
        state().stippleFactor = a.stippleFactor;
        state().stipplePattern = a.stipplePattern;
    }
    if (m & GL_LIGHTING_BIT) state().shadeModel = a.shadeModel;
    if (m & GL_CURRENT_BIT) {
        state().current = a.current;
        restoreCurrent();
    }
}

void morunGlHint(GLenum target, GLenum mode) {
    // Smooth-line and polygon hints are not WebGL's: lines are drawn here.
    if (target == GL_LINE_SMOOTH_HINT || target == GL_POLYGON_SMOOTH_HINT) return;
    glHint(target, mode);
}

void morunGlReadBuffer(GLenum) {}  // WebGL reads the one colour buffer drawn to

void morunGlGetFloatv(GLenum pname, GLfloat* params) {
    if (pname == GL_CURRENT_COLOR) {
        std::memcpy(params, state().current.colour.data(), sizeof(GLfloat) * 4);
        return;
    }
    if (pname == GL_LINE_WIDTH) {
        *params = state().lineWidth;
        return;
    }
    glGetFloatv(pname, params);
}

void morunGlGetIntegerv(GLenum pname, GLint* params) {
    // WebGL 1 has no row length or skips: they are 0, as the program leaves them.
    if (pname == GL_UNPACK_ROW_LENGTH || pname == GL_UNPACK_SKIP_ROWS || pname == GL_UNPACK_SKIP_PIXELS) {
        *params = 0;
        return;
    }
    glGetIntegerv(pname, params);
}

void morunGlPixelStorei(GLenum pname, GLint param) {
    if (pname == GL_UNPACK_ROW_LENGTH || pname == GL_UNPACK_SKIP_ROWS || pname == GL_UNPACK_SKIP_PIXELS) return;
    glPixelStorei(pname, param);
}

void morunGlTexParameteri(GLenum target, GLenum pname, GLint param) {
    // WebGL has no GL_CLAMP; at the texture's edge texels it samples the same.
    if (param == GL_CLAMP) param = GL_CLAMP_TO_EDGE;
    glTexParameteri(target, pname, param);
}

void morunGlTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                       GLenum format, GLenum type, const void* pixels) {
    glTexImage2D(target, level, unsizedFormat(internalFormat, format), width, height, border, format, type, pixels);
}

GLint morunGluBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei width, GLsizei height, GLenum format,
                             GLenum type, const void* data) {
    const int channels = format == GL_RGBA ? 4 : format == GL_RGB ? 3 : 0;
    if (channels == 0 || type != GL_UNSIGNED_BYTE || width < 1 || height < 1 || data == nullptr) return GL_INVALID_ENUM;
    const GLint internal = unsizedFormat(internalFormat, format);
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<std::uint8_t> level(static_cast<const std::uint8_t*>(data),
                                    static_cast<const std::uint8_t*>(data) +
                                        static_cast<std::size_t>(width) * height * channels);
    int w = width, h = height;
    for (GLint k = 0;; ++k) {
        glTexImage2D(target, k, internal, w, h, 0, format, type, level.data());
        if (w == 1 && h == 1) break;
        int nw = 0, nh = 0;
        level = halve(level, w, h, channels, nw, nh);
        w = nw;
        h = nh;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    return 0;
}
