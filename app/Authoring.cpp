#include "app/Authoring.h"

#include "app/Session.h"
#include "effects/Effect.h"
#include "render/EventSource.h"
#include "scenes/Scene.h"
#include "timeline/Demo.h"
#include "timeline/Production.h"
#include "timeline/ProductionFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace app {
namespace {

constexpr double kLead = timeline::kPictureClockLead;
constexpr const char* kPausedText = "paused";

// Whether an effect's list has an event at t, read without moving the list's
// cursor (the frame's own queries keep it).
bool effectOn(const effects::Effect& effect, float t) {
    const render::EventSource* list = effect.getEventList();
    return list != nullptr && list->eventAt(t) != -1;
}

std::string nameOf(const char* name, const char* type) {
    return name != nullptr && *name != '\0' ? std::string(name) : std::string(type != nullptr ? type : "?");
}

}  // namespace

ProductionHooks productionHooks(timeline::Production& production) {
    ProductionHooks hooks;
    hooks.rebuild = [&production] { production.rebuild(); };
    hooks.changed = [&production](double now) { return production.changed(now); };
    hooks.reload = [&production] {
        const timeline::ReloadResult result = production.reload(stdout, stderr);
        if (!result.replaced) return false;
        for (const timeline::Finding& finding : result.findings) {
            std::printf("%s\n", timeline::formatFinding(finding).c_str());
        }
        std::fflush(stdout);
        std::fprintf(stderr, "morun: reloaded %s (%d warning(s))\n",
                     production.path(timeline::kScriptFileName).c_str(), static_cast<int>(result.findings.size()));
        return true;
    };
    return hooks;
}

Authoring::Authoring(Session& session, AuthoringClock& clock, ProductionHooks hooks)
    : session_(session), clock_(clock), hooks_(std::move(hooks)), markStart_(kLead), markEnd_(clock.length() + kLead) {}

double Authoring::time() { return clock_.seconds() + kLead; }

double Authoring::loopFrom() const { return std::min(markStart_, markEnd_); }
double Authoring::loopTo() const { return std::max(markStart_, markEnd_); }

bool Authoring::takeRedraw() {
    const bool redraw = redraw_;
    redraw_ = false;
    return redraw;
}

void Authoring::rebuild(double t) {
    ++rebuilds_;
    redraw_ = true;
    if (hooks_.rebuild) hooks_.rebuild();
    advanceMotion(t);
}

void Authoring::advanceMotion(double t) {
    // As far as the track goes, where the clock stops.
    session_.production().demo().advanceTo(static_cast<float>(std::min(t, clock_.length() + kLead)));
}

void Authoring::seekTo(double t) {
    // The rebuild comes first, so the clock's target is the next frame's t
    // however long the rebuild took.
    rebuildPending_ = false;
    rebuild(t);
    clock_.seek(t - kLead);
}

void Authoring::seekSoon(double t) {
    clock_.seek(t - kLead);
    rebuildPending_ = true;
    seekKeySeen_ = true;
    redraw_ = true;
}

std::vector<double> Authoring::sceneStarts() const {
    std::vector<double> starts;
    const timeline::Demo& demo = session_.demo();
    for (int i = 0; i < demo.getSceneCount(); ++i) starts.push_back(demo.getSceneStart(i));
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return starts;
}

void Authoring::handleKey(const KeyPress& press) {
    const double t = time();
    switch (press.key) {
        case kKeyPause:
            if (press.repeat) break;
            if (clock_.paused()) {
                clock_.resume();
            } else {
                clock_.pause();
            }
            // Paused, no frame follows to update the title: it says so now.
            showStatus(status(time(), framesPerSecond_));
            break;
        case kKeyBack: seekSoon(t - (press.shift ? kLongSeekStep : kSeekStep)); break;
        case kKeyForward: seekSoon(t + (press.shift ? kLongSeekStep : kSeekStep)); break;
        case kKeyNextScene: {
            const std::vector<double> starts = sceneStarts();
            const auto next = std::upper_bound(starts.begin(), starts.end(), t);
            // Past the last scene's start: nowhere to go.
            if (next != starts.end()) seekSoon(*next);
            break;
        }
        case kKeyPreviousScene: {
            // The latest start more than the slack before t; within the first
            // scene, the production's start.
            const std::vector<double> starts = sceneStarts();
            double target = 0.0;
            for (double start : starts) {
                if (start < t - kPreviousSceneSlack) target = start;
            }
            seekSoon(target);
            break;
        }
        case kKeyRestart:
            if (press.repeat) break;
            seekTo(0.0);
            clock_.resume();
            break;
        case kKeyLoopStart:
            if (!press.repeat) markStart_ = t;
            break;
        case kKeyLoopEnd:
            if (!press.repeat) markEnd_ = t;
            break;
        case kKeyLoop:
            if (press.repeat) break;
            if (!looping_ && loopTo() - loopFrom() < kShortestLoop) {
                std::fprintf(stderr, "morun: the loop region %.3f-%.3f s is shorter than %.2f s: not looping\n",
                             loopFrom(), loopTo(), kShortestLoop);
                break;
            }
            looping_ = !looping_;
            break;
        default: break;
    }
}

void Authoring::beforeFrame(double now) {
    if (seekKeySeen_) {
        seekKeySeen_ = false;
        lastSeekKey_ = now;
    }
    // The clock already stands at the last target: the rebuild leaves it
    // there (the next frame's t is the clock's, however long it took).
    if (rebuildPending_ && now - lastSeekKey_ >= kSeekRest) {
        rebuildPending_ = false;
        rebuild(time());
    }
    if (hooks_.changed && now - lastWatch_ >= kWatchInterval) {
        lastWatch_ = now;
        if (hooks_.changed(now)) {
            ++reloads_;
            // The reload keeps t: the clock is not touched. Refused, the
            // previous timeline runs on.
            if (hooks_.reload && hooks_.reload()) {
                advanceMotion(time());
                redraw_ = true;
            }
        }
    }
    if (!looping_) return;
    const double t = time();
    // Past the region's end (played into it, or held at the track's end
    // inside it): back to its start, playing. Paused by the author inside
    // the region, it stays.
    const bool heldAtEnd = clock_.paused() && clock_.seconds() >= clock_.length();
    if (t >= loopTo() && (!clock_.paused() || heldAtEnd)) {
        seekTo(loopFrom());
        clock_.resume();
    }
}

std::string Authoring::status(double t, double framesPerSecond) {
    const float ft = static_cast<float>(t);
    std::string scenes, effects;
    timeline::Demo& demo = session_.demo();
    for (int i = 0; i < demo.getSceneCount(); ++i) {
        const double start = demo.getSceneStart(i);
        if (!(t >= start && t < start + static_cast<double>(demo.getSceneLength(i)))) continue;
        const scenes::Scene* scene = demo.getScene(i);
        if (scene == nullptr) continue;
        if (!scenes.empty()) scenes += ", ";
        scenes += nameOf(scene->getName(), scene->getTypeName());
        for (int e = 0; e < scene->getEffectCount(); ++e) {
            const effects::Effect* effect = scene->getEffect(e);
            if (effect == nullptr || !effectOn(*effect, ft)) continue;
            if (!effects.empty()) effects += ", ";
            effects += nameOf(effect->getName(), effect->getTypeName());
        }
    }
    char head[96];
    // Paused, no frame is drawn: no frame rate.
    if (clock_.paused()) std::snprintf(head, sizeof head, "%s at t %.2f s", kPausedText, t);
    else std::snprintf(head, sizeof head, "t %.2f s | %.0f fps", t, framesPerSecond);
    std::string line = head;
    if (looping_) {
        char loop[64];
        std::snprintf(loop, sizeof loop, " | loop %.2f-%.2f", loopFrom(), loopTo());
        line += loop;
    }
    line += " | scenes: " + (scenes.empty() ? std::string("-") : scenes);
    line += " | effects: " + (effects.empty() ? std::string("-") : effects);
    return line;
}

void Authoring::showStatus(const std::string& line) {
    setGlWindowTitle((std::string(kProductionTitle) + " | " + line).c_str());
}

std::string Authoring::afterFrame(double now) {
    ++framesSinceStatus_;
    if (lastStatus_ < -1e299 || held_) {
        // The first frame, or the first drawn after a hold: the count starts
        // here, so the time held without drawing does not lower the rate.
        held_ = false;
        lastStatus_ = now;
        framesSinceStatus_ = 0;
        return {};
    }
    if (now - lastStatus_ < kStatusInterval) return {};
    framesPerSecond_ = static_cast<double>(framesSinceStatus_) / (now - lastStatus_);
    lastStatus_ = now;
    framesSinceStatus_ = 0;
    const std::string line = status(time(), framesPerSecond_);
    showStatus(line);
    return line;
}

std::string Authoring::whileHolding(double now) {
    held_ = true;
    if (now - lastStatus_ < kStatusInterval) return {};
    lastStatus_ = now;
    const std::string line = status(time(), framesPerSecond_);
    showStatus(line);
    return line;
}

}  // namespace app
