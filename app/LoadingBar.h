#pragma once

#include <functional>

namespace render {
class DrawContext;
}

namespace app {

// Each bar's pause (the loading is paced by it) unless pauses are off.
constexpr unsigned kBarPauseMs = 10;

// Draws and presents one picture of the loading bar at `percent` (0 to 100)
// in the picture of `context` (the timeline being built): a bar along the
// bottom of the picture, bars
// beside it black. Leaves the loading frustum
// glFrustum(-1, 1, -1, 1, 1, 20) in the projection matrix: it stays the base
// of the projection stack for the whole run. Costs at least 10 ms (paced
// loading) unless pauses are off. Takes the pending events afterwards.
void drawLoadingBar(render::DrawContext& context, float percent);

// The loader asks for a bar after every event and scene (a script of a
// million events asks a million times); a picture is drawn at most once per
// refresh interval. A bar asked for sooner is not drawn, but keeps its pause
// (the live run's loading is paced as designed; without pauses the loading
// costs the parse alone). Each picture drawn is the bar at its own percent.
class LoadingBarPacer {
public:
    using Clock = std::function<double()>;           // seconds
    using Draw = std::function<void(float percent)>;
    LoadingBarPacer(double refreshHz, Clock clock, Draw draw);
    void operator()(float percent);

private:
    double interval_;
    Clock clock_;
    Draw draw_;
    double last_ = 0.0;
    bool drawn_ = false;
};

}  // namespace app
