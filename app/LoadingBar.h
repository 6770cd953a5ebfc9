#pragma once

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

}  // namespace app
