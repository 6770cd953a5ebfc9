// Times ScenePlano frames on a hidden offscreen GL context (Mesa llvmpipe
// under SDL's offscreen driver) at its two busiest moments:
//   t ~ 55 s: flying copies, ring swarm, particles in a line, rotating
//             squares and the fan of lines together;
//   t ~ 140 s: flying copies and the 512-cube grid.
// Each measured frame ends with glFinish, so the figures include the
// rasterisation, not only the command submission.
//
// Usage: bench_plano [DATA_DIR] [FRAMES]   (default: the source tree's data/, 240)
#include "effects/EffectTest.h"
#include "platform/Gl.h"
#include "platform/Platform.h"
#include "platform/System.h"
#include "scenes/ScenePlano.h"
#include "timeline/Demo.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr double kFrameInterval = 1.0 / 60.0;  // music time between frames, as at 60 frames per second
constexpr double kWarmUpSeconds = 2.0;         // frames drawn before the measured ones

struct Figures {
    double meanMs = 0, medianMs = 0, maxMs = 0;
};

void startFrame() {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

Figures timeFrames(scenes::ScenePlano& scene, double from, int frames) {
    // Warm-up from a little earlier, so that stepped state is as in a run.
    double t = from - kWarmUpSeconds;
    for (; t < from; t += kFrameInterval) {
        startFrame();
        scene.render(static_cast<float>(t));
    }
    glFinish();
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(frames));
    for (int k = 0; k < frames; ++k, t += kFrameInterval) {
        const double start = platform::monotonicSeconds();
        startFrame();
        scene.render(static_cast<float>(t));
        glFinish();
        ms.push_back((platform::monotonicSeconds() - start) * 1000.0);
    }
    Figures f;
    for (double v : ms) f.meanMs += v;
    f.meanMs /= static_cast<double>(ms.size());
    std::sort(ms.begin(), ms.end());
    f.medianMs = ms[ms.size() / 2];
    f.maxMs = ms.back();
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dataDir = argc > 1 ? argv[1] : std::string(MORUN_SOURCE_DIR) + "/data";
    const int frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 240;
    platform::setEnv("SDL_VIDEODRIVER", platform::hiddenGlVideoDriver(), false);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bench_plano: SDL video: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window =
        SDL_CreateWindow("bench_plano", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr) {
        std::fprintf(stderr, "bench_plano: GL context: %s\n", SDL_GetError());
        return 1;
    }
    // The program's start-of-frame state: the loading bar's frustum at the
    // base of the projection stack.
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, 1, 20);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // Three cue effects without events: no cue fires.
    effects::EffectTest cues[3];
    timeline::Demo demo(timeline::Demo::kDefaultWidth, timeline::Demo::kDefaultHeight);
    demo.setAssets(dataDir, nullptr);
    scenes::ScenePlano scene;
    scene.setContext(demo);
    scene.setEffectCapacity(3);
    for (effects::EffectTest& cue : cues) scene.addEffect(&cue);
    scene.init();
    if (scene.objectScene().getObjectCount() == 0 || scene.cameraPathA().getPointCount() == 0) {
        std::fprintf(stderr, "bench_plano: assets missing in %s; the figures leave out what they would draw\n",
                     dataDir.c_str());
    }

    std::printf("bench_plano: %d frames each, %dx%d, renderer %s\n", frames, kWidth, kHeight,
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    for (double t : {55.0, 140.0}) {
        const Figures f = timeFrames(scene, t, frames);
        std::printf("  t = %5.1f s: mean %.2f ms, median %.2f ms, max %.2f ms per frame\n", t, f.meanMs,
                    f.medianMs, f.maxMs);
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
