// A fresh timeline on demand: the production in the data folder built into a
// new Demo that then takes the place of `theDemo` (the old one, with its
// scenes, effects, textures and render textures, is destroyed), for a seek
// (from the script already read) or a live reload (from the files again),
// and a watcher that tells when the production's files have changed.
//
// A fresh timeline starts as a fresh run does: the values its scenes and
// effects share live in the new Demo (effects/RunState.h), so they start
// afresh with it, and the GL drawing state is put back to its start first,
// so the first frame after a build draws what a fresh start draws at the
// same t. Builds draw no loading bar and never pause; decoded
// pictures and read models come from an asset cache when their files have
// not changed, textures are made anew for every timeline.
//
// A reload is refused when the production no longer loads: when the checker
// (timeline/Checker.h) finds any error in it, XML that does not parse among
// them. The current timeline then keeps running and the findings are
// printed one per line as `morun --check` prints them. Warnings never refuse
// a reload.
#pragma once

#include "gfx/AssetCache.h"
#include "timeline/Checker.h"
#include "timeline/Script.h"

#include <cstdio>
#include <string>
#include <vector>

namespace timeline {

// Knows a set of files as they were and answers, when polled with the
// caller's clock, whether any of them changed since: written (time or size),
// removed or made. Looks at the files at most once per kPollInterval of that
// clock (a clock that went back, as after a seek, looks at once); a file
// still being written shows as changed again on a later poll.
class ProductionWatcher {
public:
    static constexpr double kPollInterval = 0.5;  // seconds: twice a second

    // Watches `paths` from now on, as they are now; the next poll at any time
    // looks at them.
    void watch(const std::vector<std::string>& paths);
    // True when a watched file differs from when it was last looked at. A
    // poll less than kPollInterval after the last look answers false
    // without looking.
    bool changed(double now);
    // The watched files, in the order given (each once).
    std::vector<std::string> paths() const;

private:
    struct Watched {
        std::string path;
        gfx::AssetCache::Stamp stamp;
    };
    std::vector<Watched> files_;
    bool looked_ = false;
    double lastLook_ = 0.0;
};

struct ReloadResult {
    bool replaced = false;          // false: the previous timeline keeps running
    std::vector<Finding> findings;  // the checker's (only warnings when replaced; printed only when refused)
};

// The production in platform::dataDir(), built into theDemo.
class Production {
public:
    Production() = default;
    Production(const Production&) = delete;
    Production& operator=(const Production&) = delete;

    // Reads the script and builds a fresh timeline in place of theDemo, as
    // start-up does but without its loading bar and pause. 1, or -1 when the
    // script cannot be read (the timeline is empty then, as at start-up).
    int load();
    // A seek: a fresh timeline from the script already read and the files
    // already decoded (a file changed on disk meanwhile is read again). The
    // same as load() when nothing was loaded yet.
    void rebuild();
    // Reads the production again and builds it, unless the checker finds an
    // error: then the current timeline stays, each finding goes to `out`
    // (file:line: error|warning: message) and one line to `err` says so.
    ReloadResult reload(std::FILE* out = stdout, std::FILE* err = stderr);
    // Polls the watcher with the caller's clock (seconds): true when the
    // script or an asset changed and a reload is due.
    bool changed(double now) { return watcher_.changed(now); }

    const ProductionWatcher& watcher() const { return watcher_; }
    const gfx::AssetCache& cache() const { return cache_; }
    // Wall-clock seconds the last build took (for figures, never for tests).
    double lastBuildSeconds() const { return lastBuildSeconds_; }

private:
    void build();

    Script script_;
    bool loaded_ = false;      // load() ran
    bool scriptRead_ = false;  // and read the script
    gfx::AssetCache cache_;
    ProductionWatcher watcher_;
    double lastBuildSeconds_ = 0.0;
};

}  // namespace timeline
