// The production: its folder, its script as records, the cache of its
// decoded files, and the current timeline built from them (demo()). Each
// build makes a new Demo that takes the place of the current one (the old
// one, with its scenes, effects, textures and render textures, is
// destroyed once the new one is built): at start-up in every
// mode (the live run, the authoring mode, the capture modes, the
// benchmarks), for a seek (from the script already read) and for a live
// reload (from the files again). A watcher tells when the production's files
// have changed.
//
// A fresh timeline starts as a fresh run does: the values its scenes and
// effects share live in the new Demo (render/RunState.h), so they start
// afresh with it, and the GL drawing state is put back to its start first,
// so the first frame after a build draws what a fresh start draws at the
// same t. Only start-up shows its progress (the loading bar it hands in);
// seeks and reloads draw no bar and never pause. Its scenes read the
// production's files through the Demo (gfx/AssetSource.h) from this folder
// and through this cache: decoded pictures and read models are kept while
// their files do not change, textures are made anew for every timeline.
//
// A reload is refused when the production no longer loads: when the checker
// (timeline/Checker.h) finds any error in it, XML that does not parse among
// them. The current timeline then keeps running and the findings are
// printed one per line as `morun --check` prints them. Warnings never refuse
// a reload.
#pragma once

#include "gfx/AssetCache.h"
#include "platform/ReadBack.h"
#include "timeline/Checker.h"
#include "timeline/Motion.h"
#include "timeline/Script.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace timeline {

class Demo;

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

// How start-up follows a build: each loading bar (percent, 0 to 100) and,
// asked after each, whether the loading ends there (the scene being read
// has its assets; nothing after it is read). Either may be empty.
struct BuildProgress {
    std::function<void(float percent)> bar;
    std::function<bool()> cancel;
};

// The production in one folder and its current timeline.
class Production {
public:
    // The folder as given (a relative one from the working directory). The
    // current timeline is an empty 640 x 480 Demo until the first build.
    explicit Production(std::string folder = {});
    ~Production();
    Production(const Production&) = delete;
    Production& operator=(const Production&) = delete;

    // The folder read from now on (before the first load).
    void setFolder(const std::string& folder) { folder_ = folder; }
    const std::string& folder() const { return folder_; }
    // Whether the decoded files are kept between builds (the default, for
    // seeks and reloads). A run that builds once reads them straight into
    // its timeline and holds no second copy.
    void setKeepFiles(bool keep) { keepFiles_ = keep; }
    // How the motion of every timeline built from now on advances (the
    // program's default unless set).
    void setMotion(MotionMode mode) { motion_ = mode; }
    MotionMode motion() const { return motion_; }
    // Whether the timelines built from now on skip the particles' fragments
    // on saturated pixels (render::RunState; the platform's choice unless
    // set). Off draws every fragment, the same bytes more slowly.
    void setSkipSaturatedFragments(bool skip) { skipSaturated_ = skip; }
    // The grid frames a frame draws for a trail's copy, in every timeline
    // built from now on (the live run's unless set).
    void setCopyCatchUp(CopyCatchUp catchUp) { copyCatchUp_ = catchUp; }
    // The path of the production's file `name` (platform::joinPath, the
    // rule the checker joins by too).
    std::string path(const char* name) const;

    // The current timeline: what a frame draws, where the picture lies. A
    // build replaces it, so a caller holds no reference across one.
    Demo& demo() { return *demo_; }
    const Demo& demo() const { return *demo_; }
    // Replaces the current timeline with an empty one, so that its textures
    // go while the GL context that made them is still current (before the
    // window closes).
    void dropTimeline();

    // Reads the script and builds a fresh timeline in place of demo(),
    // showing `progress`. 1, or -1 when the script cannot be read (the
    // timeline is empty then and no bar is drawn); a path the system
    // refuses for its length gets one line on stderr.
    int load(const BuildProgress& progress = {});
    // Why the last load read no script, in a few words (empty when it did).
    const std::string& scriptProblem() const { return scriptProblem_; }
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

    // The script's records as last read (empty before the first load).
    const Script& script() const { return script_; }
    const ProductionWatcher& watcher() const { return watcher_; }
    const gfx::AssetCache& cache() const { return cache_; }
    // Wall-clock seconds the last build took (for figures, never for tests).
    double lastBuildSeconds() const { return lastBuildSeconds_; }

private:
    void build(const BuildProgress& progress);

    std::string folder_;
    std::unique_ptr<Demo> demo_;
    Script script_;
    bool loaded_ = false;      // load() ran
    bool scriptRead_ = false;  // and read the script
    std::string scriptProblem_;  // else why not
    bool keepFiles_ = true;
    MotionMode motion_ = kDefaultMotion;
    bool skipSaturated_ = platform::pixelReadBackIsCheap();
    CopyCatchUp copyCatchUp_ = CopyCatchUp::OneBeforeLast;
    gfx::AssetCache cache_;
    ProductionWatcher watcher_;
    double lastBuildSeconds_ = 0.0;
};

}  // namespace timeline
