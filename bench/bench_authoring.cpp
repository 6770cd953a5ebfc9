// The authoring mode's frame rate while the author seeks: the production in
// a hidden window under the --dev loop, on a silent authoring clock of the
// track's length (the monotonic clock), first played steadily, then under a
// burst of Shift+Right presses pushed into SDL's event queue at a fixed
// pace, as quick fingers or a held key's repeat send them.
//
// Usage: bench_authoring [DATA_DIR] [PRESSES] [PRESS_INTERVAL_MS]
//        (default: the source tree's data/, 20 presses, 50 ms apart)
//
// The steady rate is taken playing at the burst's targets (t = 0.2, 10.2,
// ...), a few frames at each, so both figures draw the same stretches. Then
// seeks every 10 s of the production, each timed to its first frame, and the
// cost of advancing the motion without drawing.
#include "app/Authoring.h"
#include "app/GlWindow.h"
#include "app/MainLoop.h"
#include "app/PlaybackClock.h"
#include "app/Session.h"
#include "platform/Platform.h"
#include "platform/System.h"
#include "timeline/Demo.h"
#include "timeline/Production.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr double kBurstFrom = 0.2;     // t where the burst starts
constexpr double kLongStep = 10.0;     // s: Shift+Right
constexpr int kFramesPerTarget = 10;   // frames timed at each target for the steady rate
constexpr double kSeekEvery = 10.0;    // s between the seek-latency targets

void pushShiftRight() {
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = SDLK_RIGHT;
    event.key.keysym.mod = KMOD_LSHIFT;
    SDL_PushEvent(&event);
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    SDL_PushEvent(&event);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dataDir = argc > 1 ? argv[1] : std::string(MORUN_SOURCE_DIR) + "/data";
    const int presses = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const double interval = (argc > 3 ? std::max(1, std::atoi(argv[3])) : 50) / 1000.0;
    platform::setEnv("SDL_VIDEODRIVER", platform::hiddenGlVideoDriver(), false);
    platform::setEnv("SDL_AUDIODRIVER", "dummy", false);
    const app::GlWindow window(kWidth, kHeight, app::hiddenWindowSettings("bench_authoring"));
    if (!window.isOpen()) {
        std::fprintf(stderr, "bench_authoring: no GL window\n");
        return 1;
    }
    timeline::Production production(dataDir);
    production.demo().setDrawableSize(kWidth, kHeight);
    platform::setPausesEnabled(false);
    app::Session session(production);
    session.startUp(app::StartMode::Authoring);
    if (!session.trackPlayable()) {
        std::fprintf(stderr, "bench_authoring: no playable track in %s\n", dataDir.c_str());
        return 1;
    }
    auto owned = app::makeSilentAuthoringClock(session.trackSeconds());
    app::AuthoringClock& clock = *owned;
    session.setClock(std::move(owned));
    int rebuilds = 0;
    double rebuildSeconds = 0.0;
    app::ProductionHooks productionHooks = app::productionHooks(production);
    productionHooks.rebuild = [&] {
        production.rebuild();
        ++rebuilds;
        rebuildSeconds += production.lastBuildSeconds();
    };
    productionHooks.changed = nullptr;  // no looks at the files: only seeks rebuild
    app::Authoring authoring(session, clock, productionHooks);
    app::LoopSettings loop;
    loop.authoring = true;
    loop.authoringState = &authoring;
    loop.turnLimit = 1;

    // Steady: frames drawn per wall-clock second, playing at each target of
    // the burst in turn (the same stretches of the production), the
    // rebuilds for the jumps between them not timed.
    app::runLoop(session, loop);
    std::int64_t frames = 0;
    double playing = 0.0;
    for (int k = 0; k < presses; ++k) {
        const double target = std::min(kBurstFrom + kLongStep * k, session.trackSeconds());
        authoring.seekTo(target);
        app::runLoop(session, loop);  // the first frame after a rebuild is not a steady one
        const double from = platform::monotonicSeconds();
        for (int f = 0; f < kFramesPerTarget; ++f) frames += app::runLoop(session, loop);
        playing += platform::monotonicSeconds() - from;
    }
    const double steady = static_cast<double>(frames) / playing;

    // The burst: one press every `interval`, frames drawn meanwhile, up to
    // the frame that shows the last target.
    authoring.seekTo(kBurstFrom);
    app::runLoop(session, loop);
    rebuilds = 0;
    rebuildSeconds = 0.0;
    frames = 0;
    int pushed = 0;
    const double started = platform::monotonicSeconds();
    double next = started;
    double lastPress = started;
    double slowest = 0.0;
    std::int64_t framesAfter = 0;
    for (;;) {
        const double now = platform::monotonicSeconds();
        if (pushed < presses && now >= next) {
            pushShiftRight();
            ++pushed;
            next += interval;
            lastPress = now;
        }
        const std::int64_t drawn = app::runLoop(session, loop);
        const double after = platform::monotonicSeconds();
        if (pushed < presses || after - lastPress < interval) {
            frames += drawn;  // the burst: from the first press to a press interval after the last
            slowest = std::max(slowest, after - now);
        } else {
            framesAfter += drawn;
        }
        const bool queued = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
        if (pushed == presses && !queued && !authoring.rebuildPending() && (drawn > 0 || authoring.holding())) break;
    }
    const double span = lastPress + interval - started;
    const double burst = static_cast<double>(frames) / span;
    // Seeks across the production: the rebuild and the motion advanced to
    // the target without drawing (but the frames its trail copies and the
    // scenes' drawing state need), timed apart; then the same seek through
    // the authoring mode, timed to its first frame.
    std::vector<double> latencies;
    double advancing = 0.0, drawnFrames = 0.0, steps = 0.0, drawing = 0.0, timedFrames = 0.0;
    productionHooks.rebuild = [&] { production.rebuild(); };
    app::Authoring seeker(session, clock, productionHooks);
    double slowestSeek = 0.0, slowestTarget = 0.0;
    clock.resume();  // the burst ended held at the track's end
    for (double target = kSeekEvery; target <= session.trackSeconds(); target += kSeekEvery) {
        const double from = platform::monotonicSeconds();
        production.rebuild();
        const double built = platform::monotonicSeconds();
        drawnFrames += production.demo().advanceTo(static_cast<float>(target));
        const double advanced = platform::monotonicSeconds();
        advancing += advanced - built;
        steps += static_cast<double>(production.demo().gridStepsTaken());
        // What frames of this stretch cost to draw (one step each).
        for (int f = 0; f < kFramesPerTarget; ++f) production.demo().render(timeline::gridTime(production.demo().gridStepsTaken()));
        drawing += platform::monotonicSeconds() - advanced;
        timedFrames += kFramesPerTarget;

        const double seekFrom = platform::monotonicSeconds();
        seeker.seekTo(target);
        app::runLoop(session, loop);
        latencies.push_back(platform::monotonicSeconds() - seekFrom);
        if (latencies.back() > slowestSeek) {
            slowestSeek = latencies.back();
            slowestTarget = target;
        }
        if (static_cast<int>(target) % 50 == 0) {
            std::printf("seek to t = %.0f s: %.3f s to its first frame (a rebuild alone: %.3f s)\n", target,
                        latencies.back(), built - from);
        }
    }
    std::sort(latencies.begin(), latencies.end());
    const double frameSeconds = drawing / timedFrames;
    std::printf("seek latency over %zu targets %.0f s apart: p50 %.3f s, max %.3f s (t = %.0f s)\n", latencies.size(),
                kSeekEvery, latencies[latencies.size() / 2], latencies.back(), slowestTarget);
    std::printf("advancing without drawing: %.0f grid steps in %.3f s, %.0f frames drawn among them (trail copies, "
                "scenes' drawing state; %.2f ms a frame there): about %.4f ms per step beside them\n",
                steps, advancing, drawnFrames, frameSeconds * 1000.0,
                (advancing - drawnFrames * frameSeconds) / steps * 1000.0);
    std::printf("steady: %.1f fps playing at the burst's targets\n", steady);
    std::printf("burst of %d Shift+Right from t = %.1f s, %.0f ms apart: %lld frames in %.3f s = %.1f fps "
                "(steady / burst = %.2f), slowest turn %.0f ms; then %d rebuild(s) taking %.3f s, ending at t = %.3f s\n",
                presses, kBurstFrom, interval * 1000.0, static_cast<long long>(frames), span, burst, steady / burst,
                slowest * 1000.0, rebuilds, rebuildSeconds, authoring.time());
    return 0;
}
