// How the picture reaches the window. Normally the Demo draws the picture at
// the largest 4:3 size that fits the drawable, centred between black bars.
// With low resolution it draws at 640 x 480 in the drawable's lower left
// corner, and each frame is then copied to a texture and drawn scaled up
// (linear filtering) to that same largest 4:3 size, centred.
#pragma once

#include "gfx/Picture.h"

namespace timeline {
class Demo;
}

namespace app {

class Presentation {
public:
    explicit Presentation(bool lowRes) : lowRes_(lowRes) {}
    ~Presentation();
    Presentation(const Presentation&) = delete;
    Presentation& operator=(const Presentation&) = delete;

    // Places the picture of `demo` (the current timeline) for the current
    // drawable size: after the window opens and whenever it is resized.
    // `scaledUp` asks for the low-resolution placement (when on, and when
    // the drawable holds it).
    void fit(timeline::Demo& demo, bool scaledUp);
    // Low resolution only: puts the last frame's 640 x 480 picture back where
    // `demo` draws it, since scenes may draw over what the previous frame left.
    void beforeFrame(const timeline::Demo& demo);
    // Low resolution only: copies the frame's picture from where `demo` drew
    // it and draws it scaled up over the whole drawable (bars black). GL
    // state as it was.
    void afterFrame(const timeline::Demo& demo);

    bool scalingUp() const { return scaling_; }
    const gfx::Picture& output() const { return output_; }

private:
    void drawTexture(const gfx::Picture& where, int filter) const;

    bool lowRes_;
    bool scaling_ = false;      // the picture is drawn small and scaled up
    bool haveFrame_ = false;    // the texture holds a frame
    unsigned int texture_ = 0;  // GLuint, 1024 x 512
    gfx::Picture output_;       // where the scaled picture goes
};

}  // namespace app
