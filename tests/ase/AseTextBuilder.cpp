/*
 * Builds ASE scene text in memory, so that a test can describe an object or a light in a few
 * fields and hand the result to a loader as a string. A complete text is a header followed by
 * object and light blocks joined end to end; both kinds of block embed the same transform block,
 * and their coordinates pass through one formatter. Nothing is kept between calls. The order of
 * the lines matters as much as their keywords, since the scene reader finds transform values by
 * their position in the block.
 */
#include "AseTextBuilder.h"

#include <cstdio>

namespace asetest {
namespace {

std::string num(float v) {
    // 64 characters are enough: the largest float has 39 digits before the point, and sign, point,
    // four decimals and terminator bring it to 46.
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", v);
    return text;
}

std::string triple(Triple t) { return num(t.x) + "\t" + num(t.y) + "\t" + num(t.z); }

}  // namespace

std::string header() { return "*3DSMAX_ASCIIEXPORT\t200\n*COMMENT \"AsciiExport Version  2,00\"\n"; }

std::string nodeTm(const std::string& name, Triple position, Triple axis, float angle, Triple scale,
                   const std::string& indent) {
    const std::string in = indent + "\t";
    std::string s;
    s += indent + "*NODE_TM {\n";
    s += in + "*NODE_NAME \"" + name + "\"\n";
    s += in + "*INHERIT_POS 0 0 0\n" + in + "*INHERIT_ROT 0 0 0\n" + in + "*INHERIT_SCL 0 0 0\n";
    // Rows 0 to 2 stay the identity whatever axis, angle and scale are passed; those appear only
    // in their own lines below. Row 3 repeats the position.
    s += in + "*TM_ROW0 1.0000\t0.0000\t0.0000\n" + in + "*TM_ROW1 0.0000\t1.0000\t0.0000\n";
    s += in + "*TM_ROW2 0.0000\t0.0000\t1.0000\n" + in + "*TM_ROW3 " + triple(position) + "\n";
    s += in + "*TM_POS " + triple(position) + "\n";
    s += in + "*TM_ROTAXIS " + triple(axis) + "\n";
    s += in + "*TM_ROTANGLE " + num(angle) + "\n";
    s += in + "*TM_SCALE " + triple(scale) + "\n";
    s += in + "*TM_SCALEAXIS 0.0000\t0.0000\t0.0000\n" + in + "*TM_SCALEAXISANG 0.0000\n";
    s += indent + "}\n";
    return s;
}

std::string geomObject(const GeomSpec& g, const std::string& indent) {
    const std::string i1 = indent + "\t", i2 = i1 + "\t", i3 = i2 + "\t", i4 = i3 + "\t";
    std::string s = indent + "*GEOMOBJECT {\n";
    s += i1 + "*NODE_NAME \"" + g.name + "\"\n";
    s += nodeTm(g.name, g.position, g.axis, g.angle, g.scale, i1);
    s += i1 + "*MESH {\n";
    s += i2 + "*TIMEVALUE 0\n";
    // The replacement text changes the stated count but not the number of lines written, so a test
    // can make the two disagree.
    s += i2 + "*MESH_NUMVERTEX " + (g.numVertexText.empty() ? std::to_string(g.vertices.size()) : g.numVertexText) + "\n";
    s += i2 + "*MESH_NUMFACES " + (g.numFacesText.empty() ? std::to_string(g.faces.size()) : g.numFacesText) + "\n";
    s += i2 + "*MESH_VERTEX_LIST {\n";
    for (std::size_t v = 0; v < g.vertices.size(); ++v) {
        s += i3 + "*MESH_VERTEX    " + std::to_string(v) + "\t" + triple(g.vertices[v]) + "\n";
    }
    s += i2 + "}\n";
    s += i2 + "*MESH_FACE_LIST {\n";
    for (std::size_t f = 0; f < g.faces.size(); ++f) {
        s += i3 + "*MESH_FACE    " + std::to_string(f) + ":    A:    " + std::to_string(g.faces[f].a) +
             " B:    " + std::to_string(g.faces[f].b) + " C:    " + std::to_string(g.faces[f].c) +
             " AB:    1 BC:    1 CA:    0\t *MESH_SMOOTHING 1 \t*MESH_MTLID 0\n";
    }
    s += i2 + "}\n";
    s += i2 + "*MESH_NUMTVERTEX 0\n";
    if (g.withNormals) {
        s += i2 + "*MESH_NORMALS {\n";
        for (std::size_t f = 0; f < g.faces.size(); ++f) {
            const Triple n = f < g.normals.size() ? g.normals[f] : Triple{0, 0, 1};
            s += i3 + "*MESH_FACENORMAL " + std::to_string(f) + "\t" + triple(n) + "\n";
            // Three corner lines follow each face normal, so face normals stand four lines apart.
            for (int corner : {g.faces[f].a, g.faces[f].b, g.faces[f].c}) {
                s += i4 + "*MESH_VERTEXNORMAL " + std::to_string(corner) + "\t" + triple(n) + "\n";
            }
        }
        s += i2 + "}\n";
    }
    s += i1 + "}\n";
    s += i1 + "*PROP_MOTIONBLUR 0\n" + i1 + "*PROP_CASTSHADOW 1\n" + i1 + "*PROP_RECVSHADOW 1\n";
    if (g.withColor) s += i1 + "*WIREFRAME_COLOR " + triple(g.color) + "\n";
    s += indent + "}\n";
    return s;
}

std::string lightObject(const LightSpec& l) {
    std::string s = "*LIGHTOBJECT {\n";
    s += "\t*NODE_NAME \"" + l.name + "\"\n";
    s += std::string("\t*LIGHT_TYPE ") + (l.targeted ? "Target" : "Omni") + "\n";
    s += nodeTm(l.name, l.position, {0, 0, 0}, 0, {1, 1, 1});
    // Has to follow the light's own transform, because the reader keeps the last one it meets.
    if (l.targeted) s += nodeTm(l.name + ".Target", l.targetPosition, {0, 0, 0}, 0, {1, 1, 1});
    s += "\t*LIGHT_SHADOWS Off\n\t*LIGHT_USELIGHT 1\n";
    if (l.withSettings) {
        s += "\t*LIGHT_SETTINGS {\n";
        s += "\t\t*TIMEVALUE 0\n";
        s += "\t\t*LIGHT_COLOR " + triple(l.color) + "\n";
        s += "\t\t*LIGHT_INTENS " + num(l.intensity) + "\n";
        s += "\t\t*LIGHT_ASPECT -1.0000\n\t\t*LIGHT_TDIST -1.0000\n\t\t*LIGHT_MAPBIAS 1.0000\n";
        s += "\t\t*LIGHT_MAPRANGE 4.0000\n\t\t*LIGHT_MAPSIZE 512\n\t\t*LIGHT_RAYBIAS 0.0000\n";
        s += "\t\t*LIGHT_HOTSPOT 43.0000\n";
        s += "\t}\n";
    }
    s += "}\n";
    return s;
}

std::string withCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        // A text that already has CR LF would end up with two CRs per line, so the input has to
        // use plain LF.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace asetest
