// bench_demo: speed and memory of the whole production, headless at 640 x 480
// on the machine's GL driver (llvmpipe without a GPU).
//
//   bench_demo [--data DIR] [--json FILE] [--fps N] [--start SECONDS] [--end SECONDS]
//              [--png-every N] [--floor-frames N] [--frames-csv FILE] [--size WxH]...
//              [--every-fragment]
//
// One run measures, in this order:
//   * start-up as the program does it, the music player decoding the track
//     on a worker while the script and the assets load, then opening SDL's
//     dummy audio device and the stream: the wall time, and its parts: the
//     script (XML parse), the assets (everything else the script loader does:
//     scene and effect init, textures, models, paths), the loading bars, the
//     decode (timed alone beforehand), and the pauses the live program sleeps
//     (1 s after the full bar and 10 ms per loading bar; counted, never slept);
//   * the empty frame: clear + swap + read-back on the same context (the
//     floor under every frame);
//   * one pass over the whole production at N frames per second (default 60)
//     with the capture's clock, frame k at t = 0.2 + k / N. Each frame is timed
//     as render + glFinish and then again with the read-back of the whole
//     frame. Frames are grouped by scene window of the script and by the
//     time ranges of ScenePlano's timeline;
//   * capture throughput: seconds of demo per wall second of that pass
//     (render, read-back, row flip, swap), and with PNG writing, measured on
//     one demo second in N (default 10) with the capture's own writer (the
//     encoding overlaps the next frames); those seconds are left out of the
//     other figures;
//   * with --size (repeatable, e.g. --size 1280x960 --size 1440x1080): the
//     same pass again for each size, the picture fitted into a hidden window
//     of that size on the same context; one row each beside the 640 x 480
//     pass: frame times with and without the read-back of the whole frame,
//     and the capture throughput without PNG;
//   * peak memory: the resident high-water mark at the end.
//
// Prints a table and, with --json, writes the same figures as JSON; with
// --frames-csv, one line per frame timed (t, render ms, render + read-back ms,
// the frame's size; the --size passes too) to find the frames behind a
// section's 99th percentile. --every-fragment draws the particles' fragments
// on saturated pixels too (the same pictures, the timing before that saving).
#include "capture/Capture.h"
#include "app/FrameSchedule.h"
#include "app/GlWindow.h"
#include "app/LoadingBar.h"
#include "app/Session.h"
#include "audio/Mp3Decoder.h"
#include "audio/MusicPlayer.h"
#include "gfx/Picture.h"
#include "platform/Gl.h"
#include "platform/Platform.h"
#include "platform/System.h"
#include "scenes/Scene.h"
#include "timeline/Demo.h"
#include "timeline/Production.h"
#include "timeline/ProductionFiles.h"

#include <SDL.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr double kMsPerSecond = 1000.0;
constexpr int kDefaultFps = 60;
constexpr int kDefaultPngEvery = 10;
constexpr int kDefaultFloorFrames = 300;
constexpr double kGoalFrameMs = 1000.0 / 60.0;

// The time ranges of ScenePlano's timeline table: one row each; a row with
// two ranges lists both. Bounds are as the table has them; frames are
// grouped by open or half-open ranges exactly as the scene tests them.
struct Range {
    double from, to;
    bool fromIncluded, toIncluded;
};
struct PlanoRow {
    const char* name;
    Range a;
    Range b;  // from > to: unused
};
constexpr double kInf = 1e9;
constexpr Range kNone{1, 0, false, false};
const PlanoRow kPlanoRows[] = {
    {"plano: camera on path B", {49, 135.151, true, false}, kNone},
    {"plano: camera on path A", {-kInf, 49, false, false}, {135.151, kInf, true, false}},
    {"plano: roll about z", {78.26, 92.473, false, false}, {163.59, kInf, false, false}},
    {"plano: zoom growth", {106.971, kInf, false, false}, kNone},
    {"plano: light ribbon", {-kInf, 192.235, false, false}, kNone},
    {"plano: flying copies", {7.151, 64.04, false, false}, {135.151, 192.235, false, false}},
    {"plano: ring groups", {21.362, 49.795, false, false}, {163.59, 192.235, false, false}},
    {"plano: ring swarm", {49.795, 64.04, true, false}, kNone},
    {"plano: particles, circling", {35.6, 49.795, false, false}, kNone},
    {"plano: particles, in a line", {49.795, 92, true, false}, kNone},
    {"plano: rotating squares", {49.795, 106.702, false, false}, kNone},
    {"plano: fan of lines", {49.795, 135.151, false, false}, kNone},
    {"plano: cube grid", {106.702, 166.59, true, false}, kNone},
    {"plano: picture overlay", {-kInf, 49.795, false, false}, {106.72, kInf, false, false}},
};

bool inside(const Range& r, double t) {
    if (r.from > r.to) return false;
    const bool lo = r.fromIncluded ? t >= r.from : t > r.from;
    const bool hi = r.toIncluded ? t <= r.to : t < r.to;
    return lo && hi;
}

struct Section {
    std::string name;
    double start = 0, end = 0;  // the window the frames came from (for the table)
    std::vector<double> renderMs;    // render + glFinish
    std::vector<double> readbackMs;  // render + glFinish + read-back
    std::vector<double> cpuMs;       // processor time of the whole process (every thread) for render + glFinish
};

// The processor time the process has used, every thread counted (the GL
// driver's rasteriser threads too), in ms: unlike the wall time it hardly
// moves when other programs share the machine.
double processCpuMs() { return static_cast<double>(std::clock()) * kMsPerSecond / CLOCKS_PER_SEC; }

// The sections of the production: one per scene window of the script, then
// one per row of ScenePlano's timeline table, then the whole production.
struct SectionPlan {
    std::vector<Section> sections;
    int sceneCount = 0;
    bool hasPlano = false;
    double planoStart = 0, planoEnd = 0;
    std::size_t firstPlanoRow = 0;

    void build(timeline::Demo& demo) {
        sceneCount = demo.getSceneCount();
        for (int i = 0; i < sceneCount; ++i) {
            Section s;
            const scenes::Scene* scene = demo.getScene(i);
            const char* type = scene != nullptr ? scene->getTypeName() : "?";
            s.start = demo.getSceneStart(i);
            s.end = s.start + static_cast<double>(demo.getSceneLength(i));
            s.name = "scene " + std::to_string(i) + ": " + type;
            if (!hasPlano && std::strcmp(type, "ScenePlano") == 0) {
                hasPlano = true;
                planoStart = s.start;
                planoEnd = s.end;
            }
            sections.push_back(std::move(s));
        }
        firstPlanoRow = sections.size();
        if (hasPlano) {
            for (const PlanoRow& row : kPlanoRows) {
                Section s;
                s.name = row.name;
                s.start = std::max(planoStart, row.a.from);
                s.end = std::min(planoEnd, row.b.from <= row.b.to ? row.b.to : row.a.to);
                sections.push_back(std::move(s));
            }
        }
        Section whole;
        whole.name = "whole production";
        sections.push_back(std::move(whole));
    }
    Section& whole() { return sections.back(); }
    const Section& whole() const { return sections.back(); }

    // Files one frame at picture time t under every section it belongs to.
    void add(float t, double renderMs, double readbackMs, double cpuMs) {
        auto put = [&](Section& s) {
            s.renderMs.push_back(renderMs);
            s.readbackMs.push_back(readbackMs);
            s.cpuMs.push_back(cpuMs);
        };
        put(whole());
        for (int i = 0; i < sceneCount; ++i) {
            // As the Demo decides: start <= t < start + length, the sum in double.
            Section& scene = sections[static_cast<std::size_t>(i)];
            if (static_cast<double>(t) >= scene.start && static_cast<double>(t) < scene.end) put(scene);
        }
        if (hasPlano && static_cast<double>(t) >= planoStart && static_cast<double>(t) < planoEnd) {
            for (std::size_t r = 0; r < std::size(kPlanoRows); ++r) {
                if (inside(kPlanoRows[r].a, t) || inside(kPlanoRows[r].b, t)) put(sections[firstPlanoRow + r]);
            }
        }
    }
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    // Nearest rank: the smallest value with at least p of the samples at or below it.
    std::size_t rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size())));
    rank = std::clamp<std::size_t>(rank, 1, v.size());
    return v[rank - 1];
}

double mean(const std::vector<double>& v) {
    if (v.empty()) return 0.0;
    double s = 0;
    for (double x : v) s += x;
    return s / static_cast<double>(v.size());
}

long peakRssKb() {
    const std::uint64_t bytes = platform::peakResidentBytes();
    return bytes > 0 ? static_cast<long>(bytes / 1024) : -1;
}

std::string jsonEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

struct Options {
    std::string dataDir = "data";
    std::string jsonFile;
    int fps = kDefaultFps;
    double start = 0;  // frames before this are skipped (for profiling one part)
    double end = -1;   // < 0: the whole track
    int pngEvery = kDefaultPngEvery;
    int floorFrames = kDefaultFloorFrames;
    std::string framesCsv;
    std::vector<std::pair<int, int>> sizes;  // extra passes
    bool everyFragment = false;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--data" && hasValue) {
            o.dataDir = argv[++i];
        } else if (a == "--json" && hasValue) {
            o.jsonFile = argv[++i];
        } else if (a == "--fps" && hasValue) {
            o.fps = std::atoi(argv[++i]);
        } else if (a == "--start" && hasValue) {
            o.start = std::atof(argv[++i]);
        } else if (a == "--end" && hasValue) {
            o.end = std::atof(argv[++i]);
        } else if (a == "--png-every" && hasValue) {
            o.pngEvery = std::atoi(argv[++i]);
        } else if (a == "--floor-frames" && hasValue) {
            o.floorFrames = std::atoi(argv[++i]);
        } else if (a == "--frames-csv" && hasValue) {
            o.framesCsv = argv[++i];
        } else if (a == "--every-fragment") {
            o.everyFragment = true;
        } else if (a == "--size" && hasValue) {
            int w = 0, h = 0;
            char tail = 0;
            if (std::sscanf(argv[++i], "%dx%d%c", &w, &h, &tail) != 2 || w <= 0 || h <= 0) {
                std::fprintf(stderr, "bench_demo: bad size %s (WxH)\n", argv[i]);
                return false;
            }
            o.sizes.emplace_back(w, h);
        } else {
            std::fprintf(stderr,
                         "usage: bench_demo [--data DIR] [--json FILE] [--fps N] [--start SECONDS] [--end SECONDS] "
                         "[--png-every N] [--floor-frames N] [--frames-csv FILE] [--size WxH]... [--every-fragment]\n");
            return false;
        }
    }
    return o.fps > 0 && o.pngEvery > 0 && o.floorFrames > 0;
}

void readBack(std::vector<std::uint8_t>& pixels, int width = kWidth, int height = kHeight) {
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

void flipRows(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out, int width = kWidth,
              int height = kHeight) {
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        std::memcpy(out.data() + static_cast<std::size_t>(y) * row,
                    in.data() + static_cast<std::size_t>(height - 1 - y) * row, row);
    }
}

// One frame step of the session, timed from `start`: the step with the GL
// finished, the same with the picture read back into `pixels`, and the
// process's CPU time over the step.
struct TimedStep {
    double start = 0.0;  // platform::monotonicSeconds()
    double renderMs = 0.0;
    double readbackMs = 0.0;
    double cpuMs = 0.0;
};

TimedStep timedFrameStep(app::Session& session, std::vector<std::uint8_t>& pixels, int width = kWidth,
                         int height = kHeight) {
    TimedStep step;
    const double c0 = processCpuMs();
    step.start = platform::monotonicSeconds();
    session.frameStep();
    glFinish();
    const double t1 = platform::monotonicSeconds();
    const double c1 = processCpuMs();
    readBack(pixels, width, height);
    const double t2 = platform::monotonicSeconds();
    step.renderMs = (t1 - step.start) * 1000.0;
    step.readbackMs = (t2 - step.start) * 1000.0;
    step.cpuMs = c1 - c0;
    return step;
}

// One pass of frames [first, end) at another drawable size: a hidden window
// of that size on the current context, the Demo's picture fitted to it (the
// render textures follow), everything put back afterwards.
struct SizeRow {
    int width = 0, height = 0;
    SectionPlan plan;
    double throughput = 0;  // demo seconds per wall second, without PNG
    long peakRssKb = 0;     // the resident high-water mark after the pass
    bool ok = false;
};

SizeRow passAtSize(app::Session& session, int width, int height, int fps, std::int64_t first,
                   std::int64_t end) {
    SizeRow row;
    row.width = width;
    row.height = height;
    SDL_Window* mainWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    SDL_Window* window = SDL_CreateWindow("bench_demo", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr || SDL_GL_MakeCurrent(window, context) != 0) {
        std::fprintf(stderr, "bench_demo: no %dx%d window: %s\n", width, height, SDL_GetError());
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_GL_MakeCurrent(mainWindow, context);
        return row;
    }
    session.demo().setDrawableSize(width, height);
    // Every pass starts as a fresh run at its size does: a timeline built
    // anew (its scenes' and effects' memory, its render textures at this
    // picture's scale), not the one the previous pass left at its end.
    session.production().rebuild();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    std::vector<std::uint8_t> flipped(pixels.size());
    row.plan.build(session.demo());
    row.plan.whole().name = std::to_string(width) + " x " + std::to_string(height);
    double passSeconds = 0;
    auto frameClock = std::make_unique<app::FrameClock>(fps, end, first);
    app::FrameClock& clock = *frameClock;
    session.setClock(std::move(frameClock));
    for (; !clock.ended(); clock.advance()) {
        const std::int64_t k = clock.frame();
        while (app::pollOneEvent() != app::EventResult::None) {
        }
        const float t = session.pictureTime();
        const TimedStep step = timedFrameStep(session, pixels, width, height);
        flipRows(pixels, flipped, width, height);
        SDL_GL_SwapWindow(window);
        passSeconds += platform::monotonicSeconds() - step.start;
        row.plan.add(t, step.renderMs, step.readbackMs, step.cpuMs);
        if (k % (static_cast<std::int64_t>(fps) * 10) == 0) {
            std::fprintf(stderr, "\r%dx%d t = %.1f s", width, height, static_cast<double>(t));
            std::fflush(stderr);
        }
    }
    std::fprintf(stderr, "\r");
    row.throughput = passSeconds > 0 ? static_cast<double>(end - first) / fps / passSeconds : 0.0;
    row.peakRssKb = peakRssKb();
    row.ok = true;
    SDL_GL_MakeCurrent(mainWindow, context);
    session.demo().setDrawableSize(kWidth, kHeight);
    SDL_DestroyWindow(window);
    return row;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!parse(argc, argv, opt)) return 2;
    platform::setEnv("SDL_VIDEODRIVER", platform::hiddenGlVideoDriver(), false);
    platform::setEnv("SDL_AUDIODRIVER", "dummy", false);
    // The run's production and session, as the program's entry makes them.
    timeline::Production production(opt.dataDir);
    if (opt.everyFragment) production.setSkipSaturatedFragments(false);
    app::Session session(production);
    platform::setHeadlessMessageBoxes(true);
    platform::setPausesEnabled(false);

    const app::GlWindow glWindow(kWidth, kHeight, app::hiddenWindowSettings("bench_demo"));
    if (!glWindow.isOpen()) {
        std::fprintf(stderr, "bench_demo: no GL context\n");
        return 1;
    }
    production.demo().setDrawableSize(kWidth, kHeight);
    const long rssContextKb = peakRssKb();
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string rendererName = renderer != nullptr ? renderer : "?";

    // ---- start-up
    const std::string script = production.path(timeline::kScriptFileName);
    double parseSeconds = 0;
    {
        const double t0 = platform::monotonicSeconds();
        tinyxml2::XMLDocument doc;
        if (std::FILE* f = platform::openFile(script, "rb")) {
            doc.LoadFile(f);
            std::fclose(f);
        }
        parseSeconds = platform::monotonicSeconds() - t0;
    }
    // The track's decode alone (read + decode to the end to measure it, what
    // the player's worker does during the start-up), timed on its own.
    const std::string music = production.path(timeline::kTrackFileName);
    double decodeSeconds = 0;
    {
        const double t0 = platform::monotonicSeconds();
        std::vector<std::uint8_t> bytes;
        audio::Mp3Info info;
        if (!audio::readMp3File(music.c_str(), bytes) || !audio::measureMp3(bytes.data(), bytes.size(), info)) {
            std::fprintf(stderr, "bench_demo: cannot decode %s\n", music.c_str());
            return 1;
        }
        decodeSeconds = platform::monotonicSeconds() - t0;
    }
    // As the program starts, through the program's session: the player reads
    // and decodes the track on a worker while the production builds the
    // timeline (the script and the assets) on the main thread; then the stream is made (on SDL's dummy audio
    // device) and the full bar drawn. Pauses are off, and counted below.
    int bars = 0;
    double barSeconds = 0;
    long rssScriptKb = 0;
    app::StartUpHooks hooks;
    hooks.bar = [&](float percent) {
        const double b0 = platform::monotonicSeconds();
        app::drawLoadingBar(production.demo(), percent);
        barSeconds += platform::monotonicSeconds() - b0;
        ++bars;
    };
    hooks.afterScript = [&]() { rssScriptKb = peakRssKb(); };
    const double startupBegin = platform::monotonicSeconds();
    session.startUp(app::StartMode::Live, hooks);
    if (production.demo().getSceneCount() == 0) {
        std::fprintf(stderr, "bench_demo: cannot read %s\n", script.c_str());
        return 1;
    }
    if (!session.withSound() || !session.trackPlayable()) {
        std::fprintf(stderr, "bench_demo: no stream for %s\n", music.c_str());
        return 1;
    }
    // The loader's figure holds its bars but the last one (after the stream).
    const double loaderSeconds = session.times().script;
    const double waitSeconds = session.times().track;
    const double startupSeconds = platform::monotonicSeconds() - startupBegin;
    // The parse is timed on its own; the loader parses again, so its parse is
    // taken out of the assets figure.
    const long rssDecodeKb = peakRssKb();
    const double assetSeconds = std::max(0.0, loaderSeconds - parseSeconds - barSeconds);
    const double sequentialSeconds = parseSeconds + assetSeconds + decodeSeconds + barSeconds;
    const double pauseSeconds = (app::kStartPauseMs + static_cast<double>(app::kBarPauseMs) * bars) / kMsPerSecond;

    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
    std::vector<std::uint8_t> flipped(pixels.size());

    // ---- the floor: an empty frame on the same context
    std::vector<double> floorMs;
    floorMs.reserve(static_cast<std::size_t>(opt.floorFrames));
    glClearColor(0, 0, 0, 0);
    for (int i = 0; i < opt.floorFrames; ++i) {
        const double t0 = platform::monotonicSeconds();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        app::swapGlBuffers();
        readBack(pixels);
        floorMs.push_back((platform::monotonicSeconds() - t0) * 1000.0);
    }

    // ---- sections
    SectionPlan plan;
    plan.build(production.demo());
    std::vector<Section>& sections = plan.sections;

    // ---- the pass
    const double length = session.trackSeconds();
    const std::int64_t frames =
        app::framesInTrack(opt.fps, length, opt.end < 0 ? std::numeric_limits<double>::infinity() : opt.end);
    plan.whole().renderMs.reserve(static_cast<std::size_t>(frames));
    plan.whole().readbackMs.reserve(static_cast<std::size_t>(frames));
    plan.whole().cpuMs.reserve(static_cast<std::size_t>(frames));

    const std::string pngDir = platform::tempDirectory() + "/bench_demo_png";
    platform::createDirectories(pngDir);
    app::PngFrameWriter pngWriter;
    double pngWallSeconds = 0;  // the PNG seconds, rendering and writing overlapped as in the capture
    std::int64_t pngFrames = 0;
    std::vector<float> frameTimes;
    frameTimes.reserve(static_cast<std::size_t>(frames));
    const int fpsSecond = opt.fps;
    double passSeconds = 0;
    std::int64_t passFrames = 0;
    const std::int64_t firstFrame = app::firstFrameFrom(opt.fps, opt.start, frames);
    auto pngSecond = [&](std::int64_t k) { return (k / fpsSecond) % opt.pngEvery == 0; };
    // The capture's exact frame clock drives the session's frame step.
    auto frameClock = std::make_unique<app::FrameClock>(opt.fps, frames, firstFrame);
    app::FrameClock& clock = *frameClock;
    session.setClock(std::move(frameClock));
    for (; !clock.ended(); clock.advance()) {
        const std::int64_t k = clock.frame();
        while (app::pollOneEvent() != app::EventResult::None) {
        }
        const double time = app::frameTime(k, opt.fps);
        const float t = session.pictureTime();
        const bool png = pngSecond(k);
        const TimedStep step = timedFrameStep(session, pixels);
        const double t0 = step.start;
        flipRows(pixels, flipped);
        if (png) {
            char name[64];
            std::snprintf(name, sizeof name, "/%06lld.png", static_cast<long long>(k));
            pngWriter.write(k, pngDir + name, flipped.data(), kWidth, kHeight);
        }
        app::swapGlBuffers();
        if (png) {
            // The last frame of a PNG second waits for its file: the second's
            // wall time covers all of its writing.
            if (k + 1 == frames || !pngSecond(k + 1)) pngWriter.finish();
            pngWallSeconds += platform::monotonicSeconds() - t0;
            ++pngFrames;
            // These frames share the machine with the PNG encoder: they are
            // left out of the frame-time figures below.
            continue;
        }
        const double t3 = platform::monotonicSeconds();
        passSeconds += t3 - t0;
        ++passFrames;

        plan.add(t, step.renderMs, step.readbackMs, step.cpuMs);
        frameTimes.push_back(t);
        if (k % (static_cast<std::int64_t>(opt.fps) * 10) == 0) {
            std::fprintf(stderr, "\rt = %.1f s", time);
            std::fflush(stderr);
        }
    }
    std::fprintf(stderr, "\r");
    platform::removeAll(pngDir);
    const long rssBeforeSizesKb = peakRssKb();
    std::vector<SizeRow> sizeRows;
    for (const auto& [w, h] : opt.sizes) {
        sizeRows.push_back(passAtSize(session, w, h, opt.fps, firstFrame, frames));
    }
    if (!opt.framesCsv.empty()) {
        std::FILE* f = platform::openFile(opt.framesCsv, "w");
        if (f == nullptr) {
            std::fprintf(stderr, "bench_demo: cannot write %s\n", opt.framesCsv.c_str());
            return 1;
        }
        std::fprintf(f, "t,render_ms,readback_ms,size\n");
        for (std::size_t i = 0; i < frameTimes.size(); ++i) {
            std::fprintf(f, "%.6f,%.3f,%.3f,%dx%d\n", static_cast<double>(frameTimes[i]), plan.whole().renderMs[i],
                         plan.whole().readbackMs[i], kWidth, kHeight);
        }
        // The passes at the other sizes draw every frame of the range.
        for (const SizeRow& row : sizeRows) {
            const std::vector<double>& render = row.plan.whole().renderMs;
            for (std::size_t i = 0; i < render.size(); ++i) {
                std::fprintf(f, "%.6f,%.3f,%.3f,%dx%d\n",
                             static_cast<double>(static_cast<float>(
                                 app::frameTime(firstFrame + static_cast<std::int64_t>(i), opt.fps))),
                             render[i], row.plan.whole().readbackMs[i], row.width, row.height);
            }
        }
        std::fclose(f);
    }

    const double demoSeconds = static_cast<double>(frames - firstFrame) / opt.fps;
    const double throughput = passSeconds > 0 ? static_cast<double>(passFrames) / opt.fps / passSeconds : 0.0;
    const double throughputPng =
        pngWallSeconds > 0 ? static_cast<double>(pngFrames) / opt.fps / pngWallSeconds : 0.0;
    const long rssKb = peakRssKb();

    // ---- table
    std::printf("bench_demo: %d x %d, %s, %lld frames at %d FPS (%.1f s of demo)\n", kWidth, kHeight,
                rendererName.c_str(), static_cast<long long>(frames - firstFrame), opt.fps, demoSeconds);
    std::printf("\n%-32s %16s %7s %9s %9s %9s %9s %9s %5s\n", "section", "window [s]", "frames", "fps",
                "p50 ms", "p99 ms", "rb fps", "rb p50", "rb p99");
    for (const Section& s : sections) {
        const double m = mean(s.renderMs);
        const double mr = mean(s.readbackMs);
        char window[40];
        if (s.end > s.start) {
            std::snprintf(window, sizeof window, "%.3f-%.3f", s.start, s.end);
        } else {
            std::snprintf(window, sizeof window, "-");
        }
        std::printf("%-32s %16s %7zu %9.1f %9.2f %9.2f %9.1f %9.2f %9.2f%s\n", s.name.c_str(), window,
                    s.renderMs.size(), m > 0 ? 1000.0 / m : 0.0, percentile(s.renderMs, 0.5),
                    percentile(s.renderMs, 0.99), mr > 0 ? 1000.0 / mr : 0.0, percentile(s.readbackMs, 0.5),
                    percentile(s.readbackMs, 0.99),
                    percentile(s.readbackMs, 0.99) > kGoalFrameMs ? "  over 16.7 ms" : "");
    }
    std::printf("%-32s %16s %7d %9.1f %9.2f %9.2f\n", "empty frame (clear+swap+rb)", "-", opt.floorFrames,
                1000.0 / std::max(1e-9, mean(floorMs)), percentile(floorMs, 0.5), percentile(floorMs, 0.99));
    std::printf("\ncapture at %d FPS: %.2f s of demo per wall second without PNG, %.2f with PNG\n", opt.fps,
                throughput, throughputPng);
    std::printf("  (with PNG measured on %lld frames, one demo second in %d, encoding overlapped with rendering as\n"
                "   the capture does it; those seconds are left out of the frame times and the figure without PNG)\n",
                static_cast<long long>(pngFrames), opt.pngEvery);
    if (!sizeRows.empty()) {
        // Per megapixel of the picture (the bars cost next to nothing): a cost
        // in proportion to the pixels keeps these columns level across sizes.
        std::printf("\n%-22s %12s %6s %7s %8s %8s %8s %8s %8s %8s %9s %8s\n", "whole production at", "picture",
                    "MP", "frames", "p50 ms", "p99 ms", "p50/MP", "cpu p50", "cpu/MP", "rb p50", "capture x",
                    "peak MB");
        auto sizeLine = [&](const std::string& name, int pw, int ph, const Section& s, double capture, long peakKb) {
            const double mp = static_cast<double>(pw) * ph / 1e6;
            const double p50 = percentile(s.renderMs, 0.5);
            const double cpu = percentile(s.cpuMs, 0.5);
            std::printf("%-22s %12s %6.2f %7zu %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %9.2f %8.1f\n", name.c_str(),
                        (std::to_string(pw) + " x " + std::to_string(ph)).c_str(), mp, s.renderMs.size(), p50,
                        percentile(s.renderMs, 0.99), p50 / mp, cpu, cpu / mp, percentile(s.readbackMs, 0.5), capture,
                        static_cast<double>(peakKb) / 1024.0);
        };
        sizeLine("640 x 480", kWidth, kHeight, plan.whole(), throughput, rssBeforeSizesKb);
        for (const SizeRow& r : sizeRows) {
            if (!r.ok) continue;
            const gfx::Picture p = gfx::Picture::fit(r.width, r.height);
            sizeLine(r.plan.whole().name, p.width(), p.height(), r.plan.whole(), r.throughput, r.peakRssKb);
        }
        std::printf("  (capture x: seconds of demo per wall second, without PNG; the 640 x 480 row leaves out the\n"
                    "   PNG seconds, the others draw every frame. cpu: processor ms of all the process's threads per\n"
                    "   frame, render + glFinish, which hardly moves with the machine's load. peak MB: the resident\n"
                    "   high-water mark after that pass)\n");
        // Per section: the p50 in processor ms per megapixel at each size.
        std::printf("\n%-32s", "cpu p50 per MP, by section");
        std::printf(" %11s", "640x480");
        for (const SizeRow& r : sizeRows) {
            if (r.ok) std::printf(" %11s", (std::to_string(r.width) + "x" + std::to_string(r.height)).c_str());
        }
        std::printf("\n");
        for (std::size_t i = 0; i < plan.sections.size(); ++i) {
            if (plan.sections[i].cpuMs.empty()) continue;
            std::printf("%-32s %11.2f", plan.sections[i].name.c_str(),
                        percentile(plan.sections[i].cpuMs, 0.5) / (kWidth * kHeight / 1e6));
            for (const SizeRow& r : sizeRows) {
                if (!r.ok) continue;
                const gfx::Picture p = gfx::Picture::fit(r.width, r.height);
                std::printf(" %11.2f", percentile(r.plan.sections[i].cpuMs, 0.5) /
                                           (static_cast<double>(p.width()) * p.height() / 1e6));
            }
            std::printf("\n");
        }
    }
    std::printf("start-up: %.1f ms without pauses (the decode on the player's worker beside the loading, as the\n"
                "  program does; %.1f ms if one after the other): script %.1f ms, assets %.1f ms, bars drawn %.1f ms,\n"
                "  MP3 decode %.1f ms (timed alone); after the loading, the device and the stream took %.1f ms\n",
                startupSeconds * 1000, sequentialSeconds * 1000, parseSeconds * 1000, assetSeconds * 1000,
                barSeconds * 1000, decodeSeconds * 1000, waitSeconds * 1000);
    std::printf("  pauses of the live run (not slept): %.0f ms = 1 s + %d bars x 10 ms\n", pauseSeconds * 1000,
                bars);
    std::printf("peak memory (VmHWM): %.1f MB (after the GL context %.1f, the script and assets %.1f "
                "with the decode under way, the whole start-up %.1f)\n",
                static_cast<double>(rssKb) / 1024.0, static_cast<double>(rssContextKb) / 1024.0,
                static_cast<double>(rssScriptKb) / 1024.0, static_cast<double>(rssDecodeKb) / 1024.0);

    // ---- JSON
    if (!opt.jsonFile.empty()) {
        std::FILE* f = platform::openFile(opt.jsonFile, "w");
        if (f == nullptr) {
            std::fprintf(stderr, "bench_demo: cannot write %s\n", opt.jsonFile.c_str());
            return 1;
        }
        std::fprintf(f, "{\n  \"width\": %d, \"height\": %d, \"renderer\": \"%s\", \"fps\": %d,\n", kWidth,
                     kHeight, jsonEscape(rendererName).c_str(), opt.fps);
        std::fprintf(f, "  \"frames\": %lld, \"demo_seconds\": %.3f,\n", static_cast<long long>(frames - firstFrame),
                     demoSeconds);
        std::fprintf(f, "  \"sections\": [\n");
        for (std::size_t i = 0; i < sections.size(); ++i) {
            const Section& s = sections[i];
            const double m = mean(s.renderMs);
            const double mr = mean(s.readbackMs);
            std::fprintf(f,
                         "    {\"name\": \"%s\", \"start\": %.3f, \"end\": %.3f, \"frames\": %zu, "
                         "\"fps\": %.2f, \"p50_ms\": %.3f, \"p99_ms\": %.3f, "
                         "\"readback_fps\": %.2f, \"readback_p50_ms\": %.3f, \"readback_p99_ms\": %.3f}%s\n",
                         jsonEscape(s.name).c_str(), s.start, s.end, s.renderMs.size(), m > 0 ? 1000.0 / m : 0.0,
                         percentile(s.renderMs, 0.5), percentile(s.renderMs, 0.99), mr > 0 ? 1000.0 / mr : 0.0,
                         percentile(s.readbackMs, 0.5), percentile(s.readbackMs, 0.99),
                         i + 1 < sections.size() ? "," : "");
        }
        std::fprintf(f, "  ],\n");
        std::fprintf(f, "  \"empty_frame\": {\"frames\": %d, \"p50_ms\": %.3f, \"p99_ms\": %.3f},\n", opt.floorFrames,
                     percentile(floorMs, 0.5), percentile(floorMs, 0.99));
        std::fprintf(f,
                     "  \"capture\": {\"demo_seconds_per_second\": %.3f, \"demo_seconds_per_second_png\": %.3f, "
                     "\"png_frames_measured\": %lld, \"png_every_nth_second\": %d},\n",
                     throughput, throughputPng, static_cast<long long>(pngFrames), opt.pngEvery);
        std::fprintf(f,
                     "  \"startup_ms\": {\"script\": %.2f, \"assets\": %.2f, \"mp3_decode\": %.2f, "
                     "\"bars_drawn\": %.2f, \"total_without_pauses\": %.2f, \"one_after_the_other\": %.2f, "
                     "\"device_and_stream\": %.2f, \"pauses\": %.0f, \"bars\": %d},\n",
                     parseSeconds * 1000, assetSeconds * 1000, decodeSeconds * 1000, barSeconds * 1000,
                     startupSeconds * 1000, sequentialSeconds * 1000, waitSeconds * 1000, pauseSeconds * 1000, bars);
        std::fprintf(f, "  \"sizes\": [\n");
        for (std::size_t i = 0; i < sizeRows.size(); ++i) {
            const SizeRow& r = sizeRows[i];
            std::fprintf(f,
                         "    {\"width\": %d, \"height\": %d, \"frames\": %zu, \"p50_ms\": %.3f, \"p99_ms\": %.3f, "
                         "\"readback_p50_ms\": %.3f, \"readback_p99_ms\": %.3f, \"cpu_p50_ms\": %.3f, "
                         "\"demo_seconds_per_second\": %.3f, \"peak_rss_kb\": %ld}%s\n",
                         r.width, r.height, r.plan.whole().renderMs.size(), percentile(r.plan.whole().renderMs, 0.5),
                         percentile(r.plan.whole().renderMs, 0.99), percentile(r.plan.whole().readbackMs, 0.5),
                         percentile(r.plan.whole().readbackMs, 0.99), percentile(r.plan.whole().cpuMs, 0.5),
                         r.throughput, r.peakRssKb, i + 1 < sizeRows.size() ? "," : "");
        }
        std::fprintf(f, "  ],\n");
        std::fprintf(f,
                     "  \"peak_rss_kb\": %ld, \"peak_rss_kb_after_context\": %ld, \"peak_rss_kb_after_script\": %ld, "
                     "\"peak_rss_kb_after_decode\": %ld\n}\n",
                     rssKb, rssContextKb, rssScriptKb, rssDecodeKb);
        std::fclose(f);
    }
    audio::musicPlayer().freeAudio();
    return 0;
}
