#include "app/LoadingBar.h"

#include "app/GlWindow.h"
#include "gfx/Picture.h"
#include "platform/Gl.h"
#include "platform/Platform.h"
#include "render/DrawContext.h"

#include <utility>

namespace app {
namespace {
constexpr int kViewportWidth = 640;   // the whole picture, in picture pixels
constexpr int kViewportHeight = 480;
constexpr float kBoxSize = 100.0f;    // the overlay box: 100 units = full width
constexpr double kAssumedBarRefreshHz = 60.0;  // when the display does not say
}  // namespace

LoadingBarPacer::LoadingBarPacer(double refreshHz, Clock clock, Draw draw)
    : interval_(1.0 / (refreshHz > 0 ? refreshHz : kAssumedBarRefreshHz)), clock_(std::move(clock)),
      draw_(std::move(draw)) {}

void LoadingBarPacer::operator()(float percent) {
    const double now = clock_();
    if (drawn_ && now - last_ < interval_) {
        platform::delayMs(kBarPauseMs);
        return;
    }
    drawn_ = true;
    last_ = now;
    draw_(percent);
}

void drawLoadingBar(render::DrawContext& context, float percent) {
    const gfx::Picture& picture = context.picture();
    picture.beginFrame();
    picture.viewport(0, 0, kViewportWidth, kViewportHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFrustum(-1, 1, -1, 1, 1, 20);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1.0f, 0.2f, 0.6f);
    context.pushOverlay(kBoxSize, kBoxSize);
    glTranslatef(-kBoxSize / 2, -kBoxSize / 2, 0.0f);
    glBegin(GL_QUADS);
    glVertex2f(0.0f, 3.0f);
    glVertex2f(percent, 3.0f);
    glVertex2f(percent, 4.0f);
    glVertex2f(0.0f, 4.0f);
    glEnd();
    context.popOverlay();
    picture.endFrame();
    platform::delayMs(kBarPauseMs);
    glFlush();
    swapGlBuffers();
    // Between two pictures the window answers: it never looks hung, and a
    // quit request is latched for the loader to stop at.
    pumpEvents();
}

}  // namespace app
