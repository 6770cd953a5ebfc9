/*
 * Places the picture in the drawable and, in low resolution, carries each frame through a texture.
 * fit() chooses the mode and creates the texture when first needed; beforeFrame() then draws the
 * stored frame back at its small size, and afterFrame() copies the new one and draws it enlarged.
 * haveFrame_ links them: a copy sets it, and fit() clears it when scaling is off or newly on, so
 * no stale picture returns.
 */
#include "app/Presentation.h"

#include "app/GlWindow.h"
#include "platform/Gl.h"
#include "timeline/Demo.h"

#include <vector>

namespace app {
namespace {
constexpr GLint kClampToEdge = 0x812F;  // GL_CLAMP_TO_EDGE (GL 1.2): edge texels, never the border
constexpr int kTextureWidth = 1024;  // holds the 640 x 480 picture
constexpr int kTextureHeight = 512;
// The share of the texture the picture fills: 640 / 1024 = 0.625 across and 480 / 512 = 0.9375 up.
constexpr float kTexRight = static_cast<float>(gfx::Picture::kUnitsWide) / kTextureWidth;
constexpr float kTexTop = static_cast<float>(gfx::Picture::kUnitsHigh) / kTextureHeight;
}  // namespace

Presentation::~Presentation() {
    // Stays 0 if the picture was never scaled, and then no GL call is made; otherwise the GL
    // context must still be current here.
    if (texture_ != 0) {
        const GLuint name = texture_;
        glDeleteTextures(1, &name);
    }
}

void Presentation::fit(timeline::Demo& demo, bool scaledUp) {
    int width = 0, height = 0;
    glDrawableSize(width, height);
    output_ = gfx::Picture::fit(width, height);
    const bool wasScaling = scaling_;
    // Only a drawable that holds the small picture can scale it up.
    scaling_ = lowRes_ && scaledUp && width >= gfx::Picture::kUnitsWide && height >= gfx::Picture::kUnitsHigh;
    // A 600 x 800 drawable is too narrow for 640, so the demo draws at the fitted size even when
    // scaling was asked for.
    if (!scaling_) {
        demo.setDrawableSize(width, height);
        haveFrame_ = false;
        return;
    }
    demo.setPicture(gfx::Picture::placed(0, 0, gfx::Picture::kUnitsWide, width, height));
    // A resize while scaling keeps the stored frame, whose size does not depend on the drawable.
    if (!wasScaling) haveFrame_ = false;
    if (texture_ == 0) {
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        GLuint name = 0;
        glGenTextures(1, &name);
        texture_ = name;
        glBindTexture(GL_TEXTURE_2D, name);
        // Passing null instead would leave the texels undefined.
        const std::vector<unsigned char> zeros(static_cast<std::size_t>(kTextureWidth) * kTextureHeight * 4, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTextureWidth, kTextureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     zeros.data());
        // The default wrap mode repeats, and the linear filter would then blend the texture's far
        // side into the picture's left and bottom edges.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, kClampToEdge);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, kClampToEdge);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    }
}

void Presentation::drawTexture(const gfx::Picture& where, int filter) const {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();

    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    // A channel masked off by a scene would otherwise be missing from the copy.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    where.viewportWhole();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // Set on each draw, as the two callers want different filters. The default minifying filter
    // needs mipmaps, and this texture has only level 0.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // Texels replace the current colour, which would otherwise tint the picture.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(0.0f, 0.0f);
    glTexCoord2f(kTexRight, 0.0f);
    glVertex2f(1.0f, 0.0f);
    glTexCoord2f(kTexRight, kTexTop);
    glVertex2f(1.0f, 1.0f);
    glTexCoord2f(0.0f, kTexTop);
    glVertex2f(0.0f, 1.0f);
    glEnd();

    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();  // matrix mode, enables, bound texture's filters stay ours
}

void Presentation::beforeFrame(const timeline::Demo& demo) {
    if (!scaling_ || !haveFrame_) return;
    // Texel for pixel: the picture comes back exactly.
    drawTexture(demo.picture(), GL_NEAREST);
}

void Presentation::afterFrame(const timeline::Demo& demo) {
    if (!scaling_) return;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, texture_);
    const gfx::Picture& picture = demo.picture();
    picture.copyToTexture(gfx::Picture::kUnitsWide, gfx::Picture::kUnitsHigh);
    // The last column and row once more beside the picture, so the linear
    // filter blends the edge with itself rather than with unused texels.
    constexpr int kW = gfx::Picture::kUnitsWide, kH = gfx::Picture::kUnitsHigh;
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, kW, 0, picture.x() + kW - 1, picture.y(), 1, kH);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, kH, picture.x(), picture.y() + kH - 1, kW, 1);
    // The corner needs its own copy: pixel (639, 479) goes to texel (640, 480), which the filter
    // reads together with the added column and row.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, kW, kH, picture.x() + kW - 1, picture.y() + kH - 1, 1, 1);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    haveFrame_ = true;
    // The whole drawable: black, then the picture scaled up.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    // A scissor box left by a scene would limit the clear.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    // The small picture is already in the texture, so wiping the corner where it was drawn loses
    // nothing.
    glClear(GL_COLOR_BUFFER_BIT);
    glPopAttrib();
    drawTexture(output_, GL_LINEAR);
}

}  // namespace app
