// Builders of small ASE texts shaped like the exporter's output, for tests
// that vary one thing at a time.
#pragma once

#include <string>
#include <vector>

namespace asetest {

struct Face {
    int a, b, c;
};
struct Triple {
    float x, y, z;
};

// The 15 lines of a node transform block after its opening line.
std::string nodeTm(const std::string& name, Triple position, Triple axis, float angle, Triple scale,
                   const std::string& indent = "\t");

struct GeomSpec {
    std::string name = "Box01";
    Triple position{0, 0, 0};
    Triple axis{0, 0, 0};
    float angle = 0;
    Triple scale{1, 1, 1};
    std::vector<Triple> vertices;
    std::vector<Face> faces;
    bool withNormals = true;
    std::vector<Triple> normals;  // one per face when withNormals (missing ones are (0, 0, 1))
    bool withColor = true;
    Triple color{0.5f, 0.25f, 1.0f};
    std::string numVertexText;  // replaces the vertex count when not empty
    std::string numFacesText;   // replaces the face count when not empty
};

// A complete top-level "*GEOMOBJECT {" block; `indent` prefixes every line
// (a block nested in a group).
std::string geomObject(const GeomSpec& object, const std::string& indent = "");

struct LightSpec {
    std::string name = "Omni01";
    Triple position{0, 0, 0};
    bool targeted = false;  // a second transform block, the target's
    Triple targetPosition{0, 0, 0};
    bool withSettings = true;
    Triple color{1, 1, 1};
    float intensity = 1;
};
std::string lightObject(const LightSpec& light);

std::string header();

// The same text with every LF turned into CR LF.
std::string withCrLf(const std::string& text);

}  // namespace asetest
