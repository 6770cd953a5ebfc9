// What scenes and effects draw with, handed to each by the timeline that owns
// it (timeline::Demo) right after making it: the picture's size and place,
// the overlay projection, the axes, the shared render textures, the GL error
// report, the values the run shares between objects of a class, and the
// production's files its scenes read at init.
#pragma once

namespace gfx {
class AssetSource;
class Picture;
}

namespace render {

class RenderTextureTable;
class RunState;

class DrawContext {
public:
    // The picture's authored size (640 x 480 unless the timeline was made
    // with another).
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    // Where the picture lies in the drawable, in window pixels.
    virtual const gfx::Picture& picture() const = 0;
    // Pushes the projection and multiplies an orthographic box of w x h
    // (near 0.1, far 200) onto the projection beneath it: overlays are always
    // composed with the base frustum, never a plain orthographic projection.
    // Sets the viewport to the whole picture and leaves the modelview current.
    virtual void pushOverlay(float w, float h) = 0;
    virtual void popOverlay() = 0;
    // The three coordinate axes, solid towards + and stippled towards -.
    virtual void drawAxes() = 0;
    virtual RenderTextureTable& renderTextures() = 0;
    // 0 when GL reports no error; otherwise a Retry/Cancel report and -1.
    virtual int checkGlError(const char* where) = 0;
    virtual RunState& runState() = 0;
    // The production's files (pictures, models, paths), as the timeline's
    // builder gave them.
    virtual gfx::AssetSource& assets() = 0;

protected:
    ~DrawContext() = default;
};

}  // namespace render
