// Geometry objects and lights of one ASE text file (3ds Max ASCII Scene
// Export), read by keyword matching and fixed line positions, and their
// immediate-mode drawing.
//
// Reading (AseScene.cpp) turns the text into the plain records below and
// needs no GL context; drawing (AseDraw.cpp) reads the records and changes
// only an object's line mode and colour.
//
// What the reader takes from the file:
//   - only blocks opened at the top level by the exact lines "*GEOMOBJECT {"
//     and "*LIGHTOBJECT {"; indented (nested) blocks are passed over;
//   - of a node transform, lines 9 to 12 after "\t*NODE_TM {" whatever their
//     keywords say (position, rotation axis, rotation angle, scale);
//   - mesh vertices in line order, stored as the file's (x, z, y) with w = 0;
//   - face indices as the 5th, 7th and 9th fields of a face line;
//   - face normals as written, from the first "\t\t*MESH_NORMALS {" line that
//     follows the face list, even when that lies in a later object;
//   - the wire-frame colour, and of a light its colour and intensity.
// The node name and the normals go to the debug output as they are read.
#pragma once

#include "platform/Gl.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace gfx {

struct TextFile;

struct AseVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float w = 0.0f;
};

// One geometry object. Fields the file does not give keep these defaults:
// no transform (position 0, scale 1, angle 0), white, no geometry.
struct AseObject {
    bool lineMode = false;  // one line strip through all corners instead of triangles
    float position[3] = {0.0f, 0.0f, 0.0f};
    float rotationAxis[3] = {0.0f, 0.0f, 0.0f};
    float rotationAngle = 0.0f;  // drawn as degrees
    float scale[3] = {1.0f, 1.0f, 1.0f};
    std::vector<AseVertex> vertices;
    // The three corners of each triangle, as vertex indices in file order. A
    // corner the file did not give is -1. A face with a corner outside the
    // vertex list is kept here but never drawn.
    std::vector<int> faceA, faceB, faceC;
    // One normal per face, as written; 0 until read.
    std::vector<float> normalX, normalY, normalZ;
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // r, g, b, a; a is always 1 after reading

    unsigned getVertexCount() const { return static_cast<unsigned>(vertices.size()); }
    unsigned getFaceCount() const { return static_cast<unsigned>(faceA.size()); }
    // True when all three corners of face i lie in the vertex list.
    bool isFaceDrawable(std::size_t i) const;

    void setLineMode(bool flag) { lineMode = flag; }
    bool getLineMode() const { return lineMode; }
    // Copies r, g, b, a into `out` and returns it.
    float* getColor(float out[4]) const;
    void setColor(float r, float g, float b, float a);

    // Draws under the node transform (scale, then rotate, then translate, in
    // call order) with the state the caller set: one batch of triangles, or
    // in line mode one strip A0 B0 C0 A1 B1 C1 ... Sets the current colour and
    // the front diffuse material to the object's colour; the normal of each
    // face goes out with its x negated. Leaves the modelview matrix current.
    void draw() const;
};

// One light. Without a settings block its colour stays (0, 0, 0, 1), the
// diffuse colour GL gives lights 1 to 7 by default.
struct AseLight {
    float position[3] = {0.0f, 0.0f, 0.0f};
    float rotationAxis[3] = {0.0f, 0.0f, 0.0f};
    float rotationAngle = 0.0f;
    float scale[3] = {1.0f, 1.0f, 1.0f};
    float intensity = 1.0f;
    float color[4] = {0.0f, 0.0f, 0.0f, 1.0f};

    // Sets the diffuse colour of `glLight` to colour x intensity (all four
    // components). Position and direction of the GL light are left alone.
    void apply(GLenum glLight) const;
};

class AseScene {
public:
    // Replaces the scene with the contents of the file, which is read whole
    // and closed before parsing. Returns -1 when the file cannot be opened
    // or is beyond any real export in size (the scene is left unchanged,
    // nothing reported), otherwise 0 whatever the file holds.
    int loadScene(const char* fileName);
    // The same from a file already read (AseLineReader::readTextFile).
    int loadScene(const TextFile& file);
    // The same reading over bytes in memory (CR LF read as LF). Returns 0.
    int loadSceneFromText(std::string_view text);

    // The number of top-level "*GEOMOBJECT {" lines of the file. A record
    // whose block the reading passed over (for example inside a normals
    // search) keeps the defaults and draws nothing.
    int getObjectCount() const { return static_cast<int>(objects_.size()); }
    int getLightCount() const { return static_cast<int>(lights_.size()); }
    // Null when the index lies outside the array.
    AseObject* getObject(int index);
    const AseObject* getObject(int index) const;
    const AseLight* getLight(int index) const;

    // Sets up the fixed key light 0, the ambient light model and GL lights 1
    // to 7 from the scene's lights (the 8th and later overwrite light 7),
    // draws every object, then disables the GL lights 1 to 7 it enabled and
    // lighting.
    // Left behind on purpose: light 0 enabled, flat shading, black clear colour.
    void draw() const;

private:
    std::vector<AseObject> objects_;
    std::vector<AseLight> lights_;
};

}  // namespace gfx
