// The ASE files: two scenes of meshes and lights and three shape paths,
// written as the 3ds Max ASCII exporter lays them out (tab indentation, node
// transform blocks of fifteen lines, the mesh blocks in the exporter's order,
// face and vertex normals), since the program's readers count lines.
//
// Mesh vertices are in the exporter's z-up coordinates (the scene reader
// swaps y and z); path knots are in the program's own coordinates (y up, the
// corridor along x), which the path reader takes as they are.

#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "generator/Production.h"

namespace gen {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct V3 {
    double x, y, z;
};
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 normalised(V3 a) {
    const double l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return l > 0 ? V3{a.x / l, a.y / l, a.z / l} : V3{0, 0, 1};
}

struct Mesh {
    std::vector<V3> vertices;
    std::vector<std::array<int, 3>> faces;
    void quad(int a, int b, int c, int d) {
        faces.push_back({a, b, c});
        faces.push_back({c, d, a});
    }
    // Axis-aligned box, faces wound counter-clockwise seen from outside.
    void box(V3 lo, V3 hi) {
        const int base = static_cast<int>(vertices.size());
        for (int k = 0; k < 8; ++k)
            vertices.push_back({k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z});
        quad(base + 0, base + 2, base + 3, base + 1);  // bottom (z low)
        quad(base + 4, base + 5, base + 7, base + 6);  // top
        quad(base + 0, base + 1, base + 5, base + 4);  // y low
        quad(base + 2, base + 6, base + 7, base + 3);  // y high
        quad(base + 0, base + 4, base + 6, base + 2);  // x low
        quad(base + 1, base + 3, base + 7, base + 5);  // x high
    }
    // Square pyramid standing on z = baseZ, apex at apexZ.
    void pyramid(double half, double baseZ, double apexZ) {
        const int base = static_cast<int>(vertices.size());
        vertices.push_back({-half, -half, baseZ});
        vertices.push_back({half, -half, baseZ});
        vertices.push_back({half, half, baseZ});
        vertices.push_back({-half, half, baseZ});
        vertices.push_back({0, 0, apexZ});
        const bool up = apexZ > baseZ;
        for (int k = 0; k < 4; ++k) {
            const int a = base + k, b = base + (k + 1) % 4;
            if (up) faces.push_back({a, b, base + 4});
            else faces.push_back({b, a, base + 4});
        }
        if (up) quad(base + 0, base + 3, base + 2, base + 1);
        else quad(base + 0, base + 1, base + 2, base + 3);
    }
};

class Writer {
public:
    void line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char buffer[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        text_ += buffer;
        text_ += '\n';
    }
    std::vector<std::uint8_t> bytes() const { return {text_.begin(), text_.end()}; }

    void header(const char* sceneFile) {
        line("*3DSMAX_ASCIIEXPORT\t200");
        line("*COMMENT \"AsciiExport Version  2,00\"");
        line("*SCENE {");
        line("\t*SCENE_FILENAME \"%s\"", sceneFile);
        line("\t*SCENE_FIRSTFRAME 0");
        line("\t*SCENE_LASTFRAME 100");
        line("\t*SCENE_FRAMESPEED 30");
        line("\t*SCENE_TICKSPERFRAME 160");
        line("\t*SCENE_BACKGROUND_STATIC 0.0000\t0.0000\t0.0000");
        line("\t*SCENE_AMBIENT_STATIC 0.0000\t0.0000\t0.0000");
        line("}");
    }

    // The fifteen lines after "\t*NODE_TM {": name, three inheritance
    // lines, four matrix rows, position, rotation axis and angle, scale,
    // scale axis and angle, closing brace.
    void nodeTm(const char* name, V3 pos) {
        line("\t*NODE_TM {");
        line("\t\t*NODE_NAME \"%s\"", name);
        line("\t\t*INHERIT_POS 0 0 0");
        line("\t\t*INHERIT_ROT 0 0 0");
        line("\t\t*INHERIT_SCL 0 0 0");
        line("\t\t*TM_ROW0 1.0000\t0.0000\t0.0000");
        line("\t\t*TM_ROW1 0.0000\t1.0000\t0.0000");
        line("\t\t*TM_ROW2 0.0000\t0.0000\t1.0000");
        line("\t\t*TM_ROW3 %.4f\t%.4f\t%.4f", pos.x, pos.y, pos.z);
        line("\t\t*TM_POS %.4f\t%.4f\t%.4f", pos.x, pos.y, pos.z);
        // A unit axis with angle 0: the identity, and a valid glRotate axis.
        line("\t\t*TM_ROTAXIS 0.0000\t0.0000\t1.0000");
        line("\t\t*TM_ROTANGLE 0.0000");
        line("\t\t*TM_SCALE 1.0000\t1.0000\t1.0000");
        line("\t\t*TM_SCALEAXIS 0.0000\t0.0000\t0.0000");
        line("\t\t*TM_SCALEAXISANG 0.0000");
        line("\t}");
    }

    // A mesh object with its pivot at the origin (the vertices are already
    // where the object stands; the reader's transform adds the pivot again).
    void geomObject(const char* name, const Mesh& mesh, V3 colour) {
        line("*GEOMOBJECT {");
        line("\t*NODE_NAME \"%s\"", name);
        nodeTm(name, {0, 0, 0});
        line("\t*MESH {");
        line("\t\t*TIMEVALUE 0");
        line("\t\t*MESH_NUMVERTEX %zu", mesh.vertices.size());
        line("\t\t*MESH_NUMFACES %zu", mesh.faces.size());
        line("\t\t*MESH_VERTEX_LIST {");
        for (size_t i = 0; i < mesh.vertices.size(); ++i) {
            const V3& v = mesh.vertices[i];
            line("\t\t\t*MESH_VERTEX %4zu\t%.4f\t%.4f\t%.4f", i, v.x, v.y, v.z);
        }
        line("\t\t}");
        line("\t\t*MESH_FACE_LIST {");
        for (size_t i = 0; i < mesh.faces.size(); ++i) {
            const auto& f = mesh.faces[i];
            line("\t\t\t*MESH_FACE %4zu:    A: %4d B: %4d C: %4d AB:    1 BC:    1 CA:    0\t *MESH_SMOOTHING \t*MESH_MTLID 0",
                 i, f[0], f[1], f[2]);
        }
        line("\t\t}");
        line("\t\t*MESH_NUMTVERTEX 0");
        line("\t\t*MESH_NORMALS {");
        for (size_t i = 0; i < mesh.faces.size(); ++i) {
            const auto& f = mesh.faces[i];
            const V3 a = mesh.vertices[static_cast<size_t>(f[0])], b = mesh.vertices[static_cast<size_t>(f[1])],
                     c = mesh.vertices[static_cast<size_t>(f[2])];
            const V3 n = normalised(cross(b - a, c - a));
            line("\t\t\t*MESH_FACENORMAL %zu\t%.4f\t%.4f\t%.4f", i, n.x, n.y, n.z);
            for (int k = 0; k < 3; ++k) line("\t\t\t\t*MESH_VERTEXNORMAL %d\t%.4f\t%.4f\t%.4f", f[static_cast<size_t>(k)], n.x, n.y, n.z);
        }
        line("\t\t}");
        line("\t}");
        line("\t*PROP_MOTIONBLUR 0");
        line("\t*PROP_CASTSHADOW 1");
        line("\t*PROP_RECVSHADOW 1");
        line("\t*WIREFRAME_COLOR %.4f\t%.4f\t%.4f", colour.x, colour.y, colour.z);
        line("}");
    }

    // An omni light, or a targeted spot light (which carries its target's
    // transform block after its own).
    void light(const char* name, bool targeted, V3 pos, V3 target, V3 colour, double intensity) {
        line("*LIGHTOBJECT {");
        line("\t*NODE_NAME \"%s\"", name);
        line("\t*LIGHT_TYPE %s", targeted ? "Target" : "Omni");
        nodeTm(name, pos);
        if (targeted) {
            const std::string targetName = std::string(name) + ".Target";
            nodeTm(targetName.c_str(), target);
        }
        line("\t*LIGHT_SHADOWS Off");
        line("\t*LIGHT_USELIGHT 1");
        line("\t*LIGHT_SPOTSHAPE Circle");
        line("\t*LIGHT_USEGLOBAL 0");
        line("\t*LIGHT_ABSMAPBIAS 0");
        line("\t*LIGHT_OVERSHOOT 0");
        line("\t*LIGHT_SETTINGS {");
        line("\t\t*TIMEVALUE 0");
        line("\t\t*LIGHT_COLOR %.4f\t%.4f\t%.4f", colour.x, colour.y, colour.z);
        line("\t\t*LIGHT_INTENS %.4f", intensity);
        line("\t\t*LIGHT_ASPECT -1.0000");
        line("\t\t*LIGHT_HOTSPOT 43.0000");
        line("\t\t*LIGHT_FALLOFF 45.0000");
        line("\t\t*LIGHT_TDIST %.4f", targeted ? 150.0 : -1.0);
        line("\t\t*LIGHT_MAPBIAS 1.0000");
        line("\t\t*LIGHT_MAPRANGE 4.0000");
        line("\t\t*LIGHT_MAPSIZE 512");
        line("\t\t*LIGHT_RAYBIAS 0.0000");
        line("\t}");
        line("}");
    }

    // A shape of one line: the only kind the path reader takes.
    void shape(const char* name, const std::vector<V3>& knots) {
        line("*SHAPEOBJECT {");
        line("\t*NODE_NAME \"%s\"", name);
        nodeTm(name, knots.empty() ? V3{0, 0, 0} : knots.front());
        line("\t*SHAPE_LINECOUNT 1");
        line("\t*SHAPE_LINE 0 {");
        line("\t\t*SHAPE_VERTEXCOUNT %zu", knots.size());
        for (size_t i = 0; i < knots.size(); ++i)
            line("\t\t*SHAPE_VERTEX_KNOT\t%zu\t%.4f\t%.4f\t%.4f", i, knots[i].x, knots[i].y, knots[i].z);
        line("\t}");
        line("}");
    }

private:
    std::string text_;
};

// d_paralel: a flat parallelepiped, twelve triangles, drawn 200 times.
std::vector<std::uint8_t> paralel() {
    Mesh m;
    m.box({-4.0, -1.5, -0.75}, {4.0, 1.5, 0.75});
    Writer w;
    w.header("d_paralel.max");
    w.geomObject("d_paralel", m, {0.9, 0.45, 0.15});
    return w.bytes();
}

// tests04: pillars in a ring, a halo and two spikes around the spinning cube
// (which stays visible in the middle), an omni light and a targeted spot.
std::vector<std::uint8_t> tests04() {
    Mesh pillars;
    constexpr int kPillars = 8;
    for (int k = 0; k < kPillars; ++k) {
        const double a = 2 * kPi * k / kPillars, r = 45.0;
        const double cx = r * std::cos(a), cy = r * std::sin(a);
        pillars.box({cx - 4, cy - 4, -20}, {cx + 4, cy + 4, 20});
    }
    Mesh halo;
    constexpr int kSegments = 24;
    constexpr double kInner = 60.0, kOuter = 70.0, kHalfHeight = 1.5;
    for (int k = 0; k < kSegments; ++k) {
        const double a = 2 * kPi * k / kSegments;
        const double c = std::cos(a), s = std::sin(a);
        halo.vertices.push_back({kInner * c, kInner * s, -kHalfHeight});
        halo.vertices.push_back({kOuter * c, kOuter * s, -kHalfHeight});
        halo.vertices.push_back({kOuter * c, kOuter * s, kHalfHeight});
        halo.vertices.push_back({kInner * c, kInner * s, kHalfHeight});
    }
    for (int k = 0; k < kSegments; ++k) {
        const int a = 4 * k, b = 4 * ((k + 1) % kSegments);
        halo.quad(a + 0, b + 0, b + 1, a + 1);  // bottom
        halo.quad(a + 3, a + 2, b + 2, b + 3);  // top
        halo.quad(a + 1, b + 1, b + 2, a + 2);  // outside
        halo.quad(a + 0, a + 3, b + 3, b + 0);  // inside
    }
    Mesh spikes;
    spikes.pyramid(8.0, 28.0, 62.0);
    spikes.pyramid(8.0, -28.0, -62.0);

    Writer w;
    w.header("tests04.max");
    w.geomObject("Pillars", pillars, {0.75, 0.3, 0.9});
    w.geomObject("Halo", halo, {0.2, 0.7, 1.0});
    w.light("Omni01", false, {80, -60, 90}, {0, 0, 0}, {0.35, 0.55, 1.0}, 0.6);
    w.geomObject("Spikes", spikes, {1.0, 0.8, 0.25});
    w.light("Spot01", true, {-90, 70, 110}, {0, 0, 0}, {1.0, 0.65, 0.35}, 0.8);
    return w.bytes();
}

// A one-line shape of `knots` points sampled from `point(u)`, u from 0 up to
// (not including) 1.
template <typename PointAt>
std::vector<std::uint8_t> sampledPath(const char* maxFile, const char* shapeName, int knots, PointAt point) {
    std::vector<V3> points;
    for (int i = 0; i < knots; ++i) points.push_back(point(double(i) / knots));
    Writer w;
    w.header(maxFile);
    w.shape(shapeName, points);
    return w.bytes();
}

// Camera track A: an ellipse along the corridor, the camera passing beside it
// one way and back on the other side, bobbing gently.
std::vector<std::uint8_t> corridorPath() {
    return sampledPath("9cranes_campath01_v2.max", "campath01", 480, [](double u) {
        return V3{650.0 * std::cos(2 * kPi * u), 35.0 + 18.0 * std::sin(4 * kPi * u), 90.0 * std::sin(2 * kPi * u)};
    });
}

// Camera track B: a circle around the middle of the corridor.
std::vector<std::uint8_t> circlePath() {
    return sampledPath("9cranes_pathcirculo.max", "pathcirculo", 360, [](double u) {
        return V3{320.0 * std::cos(2 * kPi * u), 60.0 + 25.0 * std::sin(6 * kPi * u), 320.0 * std::sin(2 * kPi * u)};
    });
}

// A look-at track wandering around the centre.
std::vector<std::uint8_t> lookPath() {
    return sampledPath("9cranes_campathlook01.max", "campathlook01", 120, [](double u) {
        return V3{30.0 * std::sin(2 * kPi * u), 10.0 * std::sin(4 * kPi * u), 30.0 * std::cos(6 * kPi * u)};
    });
}

}  // namespace

void makeModels(std::vector<OutputFile>& out) {
    out.push_back({"d_paralel.ASE", paralel()});
    out.push_back({"tests04.ASE", tests04()});
    out.push_back({"9cranes_campath01_v2.ASE", corridorPath()});
    out.push_back({"9cranes_pathcirculo.ASE", circlePath()});
    out.push_back({"9cranes_campathlook01.ASE", lookPath()});
}

}  // namespace gen
