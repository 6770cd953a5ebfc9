// Immediate-mode drawing of the records that AseScene.cpp reads.
#include "gfx/AseScene.h"

#include <algorithm>

namespace gfx {
namespace {

constexpr GLfloat kSceneAmbient[4] = {0.75f, 0.765f, 0.765f, 1.0f};
// Light 0 is the scene's fixed key light: directional along +y, through the
// modelview matrix current when the scene is drawn.
constexpr GLfloat kKeyLightPosition[4] = {0.0f, 10.0f, 0.0f, 0.0f};
constexpr GLfloat kKeyLightDiffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr GLfloat kKeyLightAmbient[4] = {0.0f, 0.0f, 1.0f, 1.0f};
// The scene's own lights take GL lights 1 to 7.
constexpr int kSceneGlLights = 7;

}  // namespace

void AseObject::draw() const {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glScalef(scale[0], scale[1], scale[2]);
    glRotatef(rotationAngle, rotationAxis[0], rotationAxis[1], rotationAxis[2]);
    glTranslatef(position[0], position[1], position[2]);

    glBegin(lineMode ? GL_LINE_STRIP : GL_TRIANGLES);
    glColor4f(color[0], color[1], color[2], color[3]);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, color);
    const std::size_t faces = getFaceCount();
    const bool haveNormals = normalX.size() >= faces && normalY.size() >= faces && normalZ.size() >= faces;
    for (std::size_t i = 0; i < faces; ++i) {
        // A face with a corner outside the vertex list is left out.
        if (!isFaceDrawable(i)) continue;
        if (haveNormals) glNormal3f(-normalX[i], normalY[i], normalZ[i]);
        for (int corner : {faceA[i], faceB[i], faceC[i]}) {
            const AseVertex& v = vertices[static_cast<std::size_t>(corner)];
            glVertex3f(v.x, v.y, v.z);
        }
    }
    glEnd();

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void AseLight::apply(GLenum glLight) const {
    const GLfloat diffuse[4] = {color[0] * intensity, color[1] * intensity, color[2] * intensity,
                                color[3] * intensity};
    glLightfv(glLight, GL_DIFFUSE, diffuse);
}

void AseScene::draw() const {
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, kSceneAmbient);
    glLightfv(GL_LIGHT0, GL_POSITION, kKeyLightPosition);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, kKeyLightDiffuse);
    glLightfv(GL_LIGHT0, GL_AMBIENT, kKeyLightAmbient);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glShadeModel(GL_FLAT);

    const int lightCount = getLightCount();
    for (int i = 0; i < lightCount; ++i) {
        // Beyond the seventh, each light overwrites GL light 7 in turn.
        if (i < kSceneGlLights) {
            glEnable(GL_LIGHT1 + i);
            lights_[static_cast<std::size_t>(i)].apply(GL_LIGHT1 + i);
        } else {
            lights_[static_cast<std::size_t>(i)].apply(GL_LIGHT7);
        }
    }

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    for (const AseObject& object : objects_) object.draw();

    const int usedGlLights = std::min(lightCount, kSceneGlLights);
    for (int i = 0; i < usedGlLights; ++i) glDisable(GL_LIGHT1 + i);
    glDisable(GL_LIGHTING);
    // Light 0, flat shading and the black clear colour stay as set here.
}

}  // namespace gfx
