#include "gfx/AseScene.h"

#include "gfx/AseLineReader.h"
#include "platform/Platform.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

namespace gfx {
namespace {

// A line read takes at most 4095 characters; the closing lines of the vertex,
// face and normal lists are read with a limit of 254.
constexpr int kLineBufferSize = 4096;
constexpr int kShortReadLimit = 255;
// Tokens scanned with %s hold at most 255 characters.
constexpr int kTokenSize = 256;
#define ASE_TOKEN "%255s"

constexpr const char* kGeomObjectCountLine = "*GEOMOBJECT {\n";
constexpr const char* kLightObjectCountLine = "*LIGHTOBJECT {\n";
constexpr const char* kGeomObjectLine = "*GEOMOBJECT {";
constexpr const char* kLightObjectLine = "*LIGHTOBJECT {";

constexpr const char* kNodeNameKey = "\t*NODE_NAME";
constexpr const char* kNodeTmLine = "\t*NODE_TM {";
constexpr const char* kMeshLine = "\t*MESH {";
constexpr const char* kWireframeColorKey = "\t*WIREFRAME_COLOR";
constexpr const char* kLightSettingsLine = "\t*LIGHT_SETTINGS {";
constexpr const char* kObjectEndLine = "}";
constexpr const char* kMeshNormalsLine = "\t\t*MESH_NORMALS {\n";

// A node transform block is 15 lines after its opening line; lines 9 to 12
// hold position, rotation axis, rotation angle and scale.
constexpr int kNodeTmLinesBeforePosition = 8;
constexpr int kNodeTmLinesAfterScale = 3;
// Light settings: one line before the colour, seven after the intensity.
constexpr int kLightSettingsLinesBeforeColor = 1;
constexpr int kLightSettingsLinesAfterIntensity = 7;
// Each face normal line is followed by the three normals of its corners.
constexpr int kVertexNormalLinesPerFace = 3;

constexpr const char* kDebugNodeTm = "Node TM\n";
constexpr const char* kDebugNodeMesh = "Node MEsh\n";

struct Transform {
    float* position;
    float* rotationAxis;
    float* rotationAngle;
    float* scale;
};

class SceneReader {
public:
    explicit SceneReader(AseLineReader& in) : in_(in) { line_[0] = '\0'; }

    int countLines(const char* exactLine) {
        in_.rewind();
        int count = 0;
        while (readLine()) {
            if (std::strcmp(line_, exactLine) == 0) ++count;
        }
        return count;
    }

    void readAll(std::vector<AseObject>& objects, std::vector<AseLight>& lights) {
        in_.rewind();
        std::size_t nextObject = 0;
        std::size_t nextLight = 0;
        while (readLine()) {
            dropLastCharacter();
            if (std::strcmp(line_, kGeomObjectLine) == 0) {
                // The counting pass matched the same lines, so the records
                // suffice; a hostile file whose long lines split differently
                // this time is still read, into a record that is then dropped.
                AseObject spare;
                readObject(nextObject < objects.size() ? objects[nextObject++] : spare);
            } else if (std::strcmp(line_, kLightObjectLine) == 0) {
                AseLight spare;
                readLight(nextLight < lights.size() ? lights[nextLight++] : spare);
            }
        }
    }

private:
    bool readLine(int limit = kLineBufferSize) { return in_.read(line_, limit); }
    void skipLines(int count, int limit = kLineBufferSize) {
        for (int i = 0; i < count; ++i) readLine(limit);
    }
    void dropLastCharacter() {
        const std::size_t n = std::strlen(line_);
        if (n > 0) line_[n - 1] = '\0';
    }

    // A count read from the file sizes an array only as far as the lines
    // left can back it; a negative count is no count.
    std::size_t boundedCount(int fileCount) const {
        if (fileCount <= 0) return 0;
        return std::min(static_cast<std::size_t>(fileCount), in_.linesLeft());
    }

    void writeNodeName() {
        char key[kTokenSize] = "";
        char quoted[kTokenSize] = "";
        std::sscanf(line_, "\t" ASE_TOKEN " " ASE_TOKEN, key, quoted);
        // The token holds the name between its quotes: drop the first and the
        // last character. A name with a blank ends at the blank, so the letter
        // before the blank goes too.
        const std::size_t n = std::strlen(quoted);
        if (n >= 2) {
            quoted[n - 1] = '\0';
            platform::debugOutput(quoted + 1);
        } else {
            platform::debugOutput("");
        }
    }

    void readNodeTm(const Transform& tm) {
        char key[kTokenSize];
        skipLines(kNodeTmLinesBeforePosition);
        readLine();
        std::sscanf(line_, ASE_TOKEN " %f %f %f", key, &tm.position[0], &tm.position[1], &tm.position[2]);
        readLine();
        std::sscanf(line_, ASE_TOKEN " %f %f %f", key, &tm.rotationAxis[0], &tm.rotationAxis[1],
                    &tm.rotationAxis[2]);
        readLine();
        std::sscanf(line_, ASE_TOKEN " %f", key, tm.rotationAngle);
        readLine();
        std::sscanf(line_, ASE_TOKEN " %f %f %f", key, &tm.scale[0], &tm.scale[1], &tm.scale[2]);
        skipLines(kNodeTmLinesAfterScale);
    }

    // Scans "%s %d" with the number held to the int range (a line without a
    // number gives 0).
    int scanCount() const {
        char key[kTokenSize];
        int consumed = 0;
        if (std::sscanf(line_, ASE_TOKEN "%n", key, &consumed) != 1) return 0;
        const long value = std::strtol(line_ + consumed, nullptr, 10);
        return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
    }

    void readMesh(AseObject& obj) {
        char key[kTokenSize];
        char label[kTokenSize];

        skipLines(1);
        readLine();
        const std::size_t vertexCount = boundedCount(scanCount());
        obj.vertices.assign(vertexCount, AseVertex{});

        readLine();
        const std::size_t faceCount = boundedCount(scanCount());
        obj.faceA.assign(faceCount, -1);
        obj.faceB.assign(faceCount, -1);
        obj.faceC.assign(faceCount, -1);
        obj.normalX.assign(faceCount, 0.0f);
        obj.normalY.assign(faceCount, 0.0f);
        obj.normalZ.assign(faceCount, 0.0f);

        skipLines(1);
        for (std::size_t i = 0; i < vertexCount; ++i) {
            readLine();
            int index = 0;
            float a = 0.0f, b = 0.0f, c = 0.0f;
            std::sscanf(line_, ASE_TOKEN " %d %f %f %f", key, &index, &a, &b, &c);
            // The file's second and third coordinates change places.
            obj.vertices[i] = AseVertex{a, c, b, 0.0f};
        }

        skipLines(1, kShortReadLimit);
        skipLines(1);
        for (std::size_t i = 0; i < faceCount; ++i) {
            readLine();
            int number = 0;
            std::sscanf(line_, ASE_TOKEN " %d " ASE_TOKEN " " ASE_TOKEN " %d " ASE_TOKEN " %d " ASE_TOKEN " %d",
                        key, &number, label, label, &obj.faceA[i], label, &obj.faceB[i], label,
                        &obj.faceC[i]);
        }

        // The normals block is searched for without regard to where the
        // object ends: it may be found in a later object, or not at all.
        readLine(kShortReadLimit);
        bool found = true;
        while (std::strcmp(line_, kMeshNormalsLine) != 0) {
            if (!readLine()) {
                found = false;
                break;
            }
        }
        if (!found) return;

        char text[2 * kTokenSize];
        for (std::size_t i = 0; i < faceCount; ++i) {
            readLine();
            int number = 0;
            std::sscanf(line_, ASE_TOKEN " %d %f %f %f", key, &number, &obj.normalX[i], &obj.normalY[i],
                        &obj.normalZ[i]);
            const int faceIndex = static_cast<int>(i);
            std::snprintf(text, sizeof text, "setmeshnormalat %d %f %f %f\n", faceIndex, obj.normalX[i],
                          obj.normalY[i], obj.normalZ[i]);
            platform::debugOutput(text);
            std::snprintf(text, sizeof text, "%d %f %f %f\n", faceIndex, obj.normalX[i], obj.normalY[i],
                          obj.normalZ[i]);
            platform::debugOutput(text);
            skipLines(kVertexNormalLinesPerFace, kShortReadLimit);
        }
        skipLines(1, kShortReadLimit);
    }

    void readObject(AseObject& obj) {
        while (readLine()) {
            dropLastCharacter();
            // The steps below read further lines into line_; the tests after
            // them look at the last line read.
            if (std::strstr(line_, kNodeNameKey) != nullptr) writeNodeName();
            if (std::strcmp(line_, kNodeTmLine) == 0) {
                platform::debugOutput(kDebugNodeTm);
                readNodeTm({obj.position, obj.rotationAxis, &obj.rotationAngle, obj.scale});
            }
            if (std::strcmp(line_, kMeshLine) == 0) {
                platform::debugOutput(kDebugNodeMesh);
                readMesh(obj);
            }
            if (std::strstr(line_, kWireframeColorKey) != nullptr) {
                char key[kTokenSize];
                std::sscanf(line_, ASE_TOKEN " %f %f %f", key, &obj.color[0], &obj.color[1], &obj.color[2]);
                obj.color[3] = 1.0f;
            }
            if (std::strcmp(line_, kObjectEndLine) == 0) return;
        }
    }

    void readLight(AseLight& light) {
        char key[kTokenSize];
        while (readLine()) {
            dropLastCharacter();
            // A light's node name is passed over: lights report nothing.
            // A targeted light carries its target's transform as a second
            // block; the last block read wins.
            if (std::strcmp(line_, kNodeTmLine) == 0) {
                readNodeTm({light.position, light.rotationAxis, &light.rotationAngle, light.scale});
            }
            if (std::strcmp(line_, kLightSettingsLine) == 0) {
                skipLines(kLightSettingsLinesBeforeColor);
                readLine();
                std::sscanf(line_, ASE_TOKEN " %f %f %f", key, &light.color[0], &light.color[1], &light.color[2]);
                light.color[3] = 1.0f;
                readLine();
                std::sscanf(line_, ASE_TOKEN " %f", key, &light.intensity);
                skipLines(kLightSettingsLinesAfterIntensity);
                return;
            }
        }
    }

    AseLineReader& in_;
    char line_[kLineBufferSize];
};

}  // namespace

bool AseObject::isFaceDrawable(std::size_t i) const {
    if (i >= faceA.size() || i >= faceB.size() || i >= faceC.size()) return false;
    const auto inside = [this](int index) {
        return index >= 0 && static_cast<std::size_t>(index) < vertices.size();
    };
    return inside(faceA[i]) && inside(faceB[i]) && inside(faceC[i]);
}

float* AseObject::getColor(float out[4]) const {
    std::copy(color, color + 4, out);
    return out;
}

void AseObject::setColor(float r, float g, float b, float a) {
    color[0] = r;
    color[1] = g;
    color[2] = b;
    color[3] = a;
}

int AseScene::loadScene(const char* fileName) {
    std::string bytes;
    if (!AseLineReader::readFile(fileName, bytes)) return -1;
    return loadSceneFromText(bytes);
}

int AseScene::loadScene(const TextFile& file) {
    if (!file.readable) return -1;
    return loadSceneFromText(file.bytes);
}

int AseScene::loadSceneFromText(std::string_view text) {
    AseLineReader in(text);
    SceneReader reader(in);
    objects_.clear();
    lights_.clear();
    const int objectCount = reader.countLines(kGeomObjectCountLine);
    if (objectCount > 0) objects_.resize(static_cast<std::size_t>(objectCount));
    const int lightCount = reader.countLines(kLightObjectCountLine);
    if (lightCount > 0) lights_.resize(static_cast<std::size_t>(lightCount));
    reader.readAll(objects_, lights_);
    return 0;
}

AseObject* AseScene::getObject(int index) {
    if (index < 0 || index >= getObjectCount()) return nullptr;
    return &objects_[static_cast<std::size_t>(index)];
}

const AseObject* AseScene::getObject(int index) const {
    if (index < 0 || index >= getObjectCount()) return nullptr;
    return &objects_[static_cast<std::size_t>(index)];
}

const AseLight* AseScene::getLight(int index) const {
    if (index < 0 || index >= getLightCount()) return nullptr;
    return &lights_[static_cast<std::size_t>(index)];
}

}  // namespace gfx
