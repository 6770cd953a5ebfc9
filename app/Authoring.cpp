/*
 * Puts the running production under the author's keys and mouse. Input moves the clock, sets the
 * loop marks or starts a cue, while the costlier work of rebuilding for the seek keys, reloading
 * changed files and jumping back in a loop waits for beforeFrame. Each new timeline is then
 * advanced to the clock's t, so picture state and sound agree again. Changes a paused run must
 * show raise redraw_, which takeRedraw hands out once. afterFrame and whileHolding share one
 * status timer, so the title is updated at the same pace whether frames are drawn or not.
 */
#include "app/Authoring.h"

#include "app/Session.h"
#include "audio/Mp3Decoder.h"
#include "effects/Effect.h"
#include "render/EventSource.h"
#include "scenes/Scene.h"
#include "timeline/Demo.h"
#include "timeline/Production.h"
#include "timeline/ProductionFiles.h"
#include "timeline/Script.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace app {
namespace {

// The clock counts the track's seconds and the pictures' t runs this much ahead of it. Add it when
// reading the clock and subtract it when seeking; marks, scene starts and cues are all in t.
constexpr double kLead = timeline::kPictureClockLead;
constexpr const char* kPausedText = "paused";

// Whether an effect's list has an event at t, read without moving the list's
// cursor (the frame's own queries keep it).
bool effectOn(const effects::Effect& effect, float t) {
    const render::EventSource* list = effect.getEventList();
    // An effect without an event list counts as off, as does one whose list answers -1 for t.
    return list != nullptr && list->eventAt(t) != -1;
}

// An empty name falls back to the type like a null one. A null type gives "?", since std::string
// must not be built from a null pointer.
std::string nameOf(const char* name, const char* type) {
    return name != nullptr && *name != '\0' ? std::string(name) : std::string(type != nullptr ? type : "?");
}

}  // namespace

// The lambdas hold the production by reference, so it must outlive the hooks and the Authoring
// that keeps them. The two paths are copied once, here.
ProductionHooks productionHooks(timeline::Production& production) {
    ProductionHooks hooks;
    hooks.rebuild = [&production] { production.rebuild(); };
    hooks.script = [&production]() -> const timeline::Script& { return production.script(); };
    hooks.scriptPath = production.path(timeline::kScriptFileName);
    hooks.trackPath = production.path(timeline::kTrackFileName);
    hooks.changed = [&production](double now) { return production.changed(now); };
    hooks.reload = [&production] {
        const timeline::ReloadResult result = production.reload(stdout, stderr);
        if (!result.replaced) return false;
        for (const timeline::Finding& finding : result.findings) {
            std::printf("%s\n", timeline::formatFinding(finding).c_str());
        }
        // Pushes the findings out of stdout's buffer before the stderr line that counts them, so
        // the two streams appear in this order.
        std::fflush(stdout);
        std::fprintf(stderr, "morun: reloaded %s (%d warning(s))\n",
                     production.path(timeline::kScriptFileName).c_str(), static_cast<int>(result.findings.size()));
        return true;
    };
    return hooks;
}

// The region starts as the whole track, from kLead to the length plus kLead, so L works before a
// mark is set. recorder_ reads the path from hooks_, not from the parameter, which has been moved
// from by then; this relies on hooks_ being declared before recorder_.
Authoring::Authoring(Session& session, AuthoringClock& clock, ProductionHooks hooks)
    : session_(session),
      clock_(clock),
      hooks_(std::move(hooks)),
      markStart_(kLead),
      markEnd_(clock.length() + kLead),
      recorder_(hooks_.scriptPath) {
    strip_.setWhole(clock.length() + kLead);
}

const timeline::Script& Authoring::script() const {
    // Without a script hook the callers still need something to refer to. The static empty script
    // outlives the call and gives them no scenes and no lists.
    static const timeline::Script kNone;
    return hooks_.script ? hooks_.script() : kNone;
}

timeline::Tempo Authoring::tempo() const { return timeline::tempoOf(script()); }

void Authoring::toggleStrip() {
    stripOn_ = !stripOn_;
    showMouseCursor(stripOn_);
    mouseDown_ = false;
    redraw_ = true;
    // envelopeRead_ is set before the attempt, so a track that gives no envelope is not read again
    // at each toggle.
    if (!stripOn_ || envelopeRead_) return;
    // The loudness is read once, the first time the strip shows.
    envelopeRead_ = true;
    if (!hooks_.trackPath.empty()) audio::mp3LoudnessEnvelope(hooks_.trackPath.c_str(), kEnvelopeRate, envelope_);
}

void Authoring::selectList(int step) {
    const std::size_t lists = script().eventLists.size();
    if (lists == 0) return;
    const long count = static_cast<long>(lists);
    // Wraps in both directions. The first remainder brings in a selection left too high by a
    // shorter script; adding count repairs C++'s negative remainder. With 3 lists, stepping back
    // from 0 gives -1, then 2, then 2.
    selectedList_ = static_cast<std::size_t>(((static_cast<long>(selectedList_ % lists) + step) % count + count) % count);
    redraw_ = true;
    showStatus(status(time(), framesPerSecond_));
}

void Authoring::finishRecording() {
    if (!recorder_.recording()) return;
    const std::vector<timeline::ScriptEventList>& lists = script().eventLists;
    // The list is the one selected when the key comes up, so a Tab during the hold changes where
    // the cue goes. With no such list the name is empty.
    const std::string name = selectedList_ < lists.size() ? lists[selectedList_].name : std::string();
    const std::string line = recorder_.release(time(), selectedList_, name);
    std::fprintf(stderr, "morun: %s\n", line.c_str());
    redraw_ = true;
}

void Authoring::loopRegion() {
    // Measured between the ordered ends, so marks set back to front loop as well. A region of
    // exactly kShortestLoop is accepted.
    if (loopTo() - loopFrom() < kShortestLoop) {
        std::fprintf(stderr, "morun: the loop region %.3f-%.3f s is shorter than %.2f s: not looping\n", loopFrom(),
                     loopTo(), kShortestLoop);
        return;
    }
    looping_ = true;
}

double Authoring::time() { return clock_.seconds() + kLead; }

// The marks may stand in either order, for instance after a drag to the left; these two sort them
// at each call, and the marks themselves stay as set.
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
    // The rebuilt timeline stands at its beginning, so its motion has to catch up with t before a
    // frame is drawn from it.
    advanceMotion(t);
}

void Authoring::advanceMotion(double t) {
    // As far as the track goes, where the clock stops.
    session_.production().demo().advanceTo(static_cast<float>(std::min(t, clock_.length() + kLead)),
                                           timeline::CopyReplay::LastSixth);
}

// Seeks at once, for a click on the strip, Home and the loop's jump. It drops a rebuild still
// waiting for the seek keys, which would only repeat this one.
void Authoring::seekTo(double t) {
    // The rebuild comes first, so the clock's target is the next frame's t
    // however long the rebuild took.
    rebuildPending_ = false;
    rebuild(t);
    clock_.seek(t - kLead);
}

// handleKey is not given the caller's time, so the press is only flagged here and beforeFrame
// stamps it. Because the clock moves at once, the next press steps from the new t: paused at 10 s,
// three presses of Right reach 13 s with a single rebuild after them.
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
    // Sorted for the binary search of Page Down and for the last-match scan of Page Up. Scenes
    // that start together count as one stop.
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return starts;
}

void Authoring::handleKey(const KeyPress& press) {
    const double t = time();
    // Releases are handled before the Alt test below, so letting go of Enter ends a recording even
    // while Alt is down.
    if (press.released) {
        if (press.key == kKeyRecord) finishRecording();
        return;
    }
    // Alt goes only with the marks (onto the nearest beat).
    if (press.alt && press.key != kKeyLoopStart && press.key != kKeyLoopEnd) return;
    const timeline::Tempo beats = tempo();
    // Without a known tempo Ctrl+Left / Right fall back to steps in seconds, and Alt+[ / ] set the
    // mark at t itself.
    const bool onBeats = press.control && beats.known();
    const int beatsPerStep = press.shift ? timeline::kBeatsPerBar : 1;
    const double mark = press.alt && beats.known() ? beats.nearestBeat(t) : t;
    switch (press.key) {
        case kKeyPause:
            // Auto-repeat is ignored, otherwise a held Space would flip between pause and play.
            if (press.repeat) break;
            if (clock_.paused()) {
                clock_.resume();
            } else {
                clock_.pause();
            }
            // Paused, no frame follows to update the title: it says so now.
            showStatus(status(time(), framesPerSecond_));
            break;
        case kKeyBack:
            seekSoon(onBeats ? beats.stepFrom(t, -1, beatsPerStep) : t - (press.shift ? kLongSeekStep : kSeekStep));
            break;
        case kKeyForward:
            seekSoon(onBeats ? beats.stepFrom(t, 1, beatsPerStep) : t + (press.shift ? kLongSeekStep : kSeekStep));
            break;
        case kKeyNextScene: {
            const std::vector<double> starts = sceneStarts();
            // Strictly later than t, so standing exactly on a scene's start moves on to the next
            // one.
            const auto next = std::upper_bound(starts.begin(), starts.end(), t);
            // Past the last scene's start: nowhere to go.
            if (next != starts.end()) seekSoon(*next);
            break;
        }
        case kKeyPreviousScene: {
            // The latest start more than the slack before t; within the first
            // scene, the production's start.
            const std::vector<double> starts = sceneStarts();
            // The starts are in ascending order, so the last match is the latest. With starts at
            // 0, 10 and 20, t = 10.3 goes to 0 because 10 is not below 9.8, while t = 10.6 goes to
            // 10.
            double target = 0.0;
            for (double start : starts) {
                if (start < t - kPreviousSceneSlack) target = start;
            }
            seekSoon(target);
            break;
        }
        case kKeyRestart:
            if (press.repeat) break;
            // Rebuilt at once, without waiting for the keys to rest. The resume that follows makes
            // Home play even from a pause or from the hold at the track's end.
            seekTo(0.0);
            clock_.resume();
            break;
        case kKeyLoopStart:
            if (!press.repeat) markStart_ = mark;
            if (stripOn_) redraw_ = true;
            break;
        case kKeyLoopEnd:
            if (!press.repeat) markEnd_ = mark;
            if (stripOn_) redraw_ = true;
            break;
        case kKeyLoop:
            if (press.repeat) break;
            if (looping_) looping_ = false;
            else loopRegion();
            break;
        case kKeyStrip:
            if (!press.repeat) toggleStrip();
            break;
        case kKeyNextList: selectList(press.shift ? -1 : 1); break;
        case kKeyRecord:
            // Auto-repeat arrives for as long as Enter is held; only the first press sets the
            // cue's start.
            if (!press.repeat && !recorder_.recording()) recorder_.press(t);
            break;
        case kKeyUndo:
            if (press.repeat || !press.control) break;
            std::fprintf(stderr, "morun: %s\n", recorder_.undo().c_str());
            break;
        default: break;
    }
}

void Authoring::beforeFrame(double now) {
    // Stamps the presses made since the last frame. With kSeekRest at 0.25 s and the last press
    // stamped at 1.2 s, the rebuild comes with the first frame at or after 1.45 s.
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
    // lastWatch_ starts far in the past, so the first frame already looks at the files.
    if (hooks_.changed && now - lastWatch_ >= kWatchInterval) {
        lastWatch_ = now;
        if (hooks_.changed(now)) {
            ++reloads_;
            // The reload keeps t: the clock is not touched. Refused, the
            // previous timeline runs on.
            if (hooks_.reload && hooks_.reload()) {
                // A replaced timeline is new and stands at its beginning like a rebuilt one, so it
                // is advanced to the unchanged t.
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
        // Needed when the clock was held at the track's end; a seek alone would leave it paused at
        // the region's start.
        clock_.resume();
    }
}

std::string Authoring::status(double t, double framesPerSecond) {
    const float ft = static_cast<float>(t);
    std::string scenes, effects;
    timeline::Demo& demo = session_.demo();
    for (int i = 0; i < demo.getSceneCount(); ++i) {
        const double start = demo.getSceneStart(i);
        // The end is exclusive, so when one scene starts as another ends, only the new one is
        // listed at that t.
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
    const timeline::Tempo beats = tempo();
    const std::string bar = beats.known() ? " | bar " + beats.position(t) : std::string();
    if (clock_.paused()) std::snprintf(head, sizeof head, "%s at t %.2f s%s", kPausedText, t, bar.c_str());
    else std::snprintf(head, sizeof head, "t %.2f s%s | %.0f fps", t, bar.c_str(), framesPerSecond);
    std::string line = head;
    if (looping_) {
        char loop[64];
        std::snprintf(loop, sizeof loop, " | loop %.2f-%.2f", loopFrom(), loopTo());
        line += loop;
    }
    line += " | scenes: " + (scenes.empty() ? std::string("-") : scenes);
    line += " | effects: " + (effects.empty() ? std::string("-") : effects);
    const std::vector<timeline::ScriptEventList>& lists = script().eventLists;
    // The selection can lie beyond the lists after a reload until the strip is next drawn, hence
    // the bounds test.
    if (selectedList_ < lists.size()) line += " | cues: " + lists[selectedList_].name;
    if (recorder_.recording()) line += " (recording)";
    return line;
}

void Authoring::handleMouse(const MouseInput& input, const gfx::Picture& picture) {
    if (!stripOn_) return;
    double x = 0.0, y = 0.0;
    TimelineStrip::toUnits(picture, input.x, input.y, x, y);
    const timeline::Script& records = script();
    // One row for each scene and each event list; the row count decides how tall the area is that
    // reacts to the mouse.
    const std::size_t rows = records.scenes.size() + records.eventLists.size();
    const bool over = TimelineStrip::inTimeArea(x, y, rows);
    // A drag that leaves the strip sideways stays within the stretch of time now shown.
    const double at = std::clamp(strip_.timeAt(x), strip_.from(), strip_.to());
    // The threshold follows the picture's scale but is at least one pixel, as a threshold of zero
    // would turn each click into a drag.
    const bool moved = std::abs(input.x - pressX_) >= std::max(1, picture.toPixels(kDragUnits));
    switch (input.kind) {
        case MouseKind::Wheel:
            if (!over) break;
            strip_.zoom(at, input.wheel);
            redraw_ = true;
            break;
        case MouseKind::Down:
            // A press outside the time area is not taken, and without mouseDown_ the moves and the
            // release that follow do nothing.
            if (!over) break;
            mouseDown_ = true;
            dragging_ = false;
            pressX_ = input.x;
            pressT_ = at;
            break;
        case MouseKind::Move:
            // Once it is a drag it stays one, even when the mouse comes back to where it was
            // pressed.
            if (!mouseDown_ || !(dragging_ || moved)) break;
            dragging_ = true;
            markStart_ = pressT_;
            markEnd_ = at;
            redraw_ = true;
            break;
        case MouseKind::Up:
            if (!mouseDown_) break;
            mouseDown_ = false;
            if (dragging_ || moved) {
                markStart_ = pressT_;
                markEnd_ = at;
                loopRegion();
                redraw_ = true;
            } else {
                // Uses the t under the press, not under the release, so a slight slip of the hand
                // does not shift the target.
                seekTo(pressT_);
            }
            dragging_ = false;
            break;
    }
}

void Authoring::drawOverlay(const gfx::Picture& picture) {
    if (!stripOn_) return;
    const timeline::Script& records = script();
    const timeline::Tempo beats = timeline::tempoOf(records);
    // A reload may have shortened the list of event lists; the selection is pulled back to the
    // last one, or to 0 when there are none.
    selectedList_ = records.eventLists.empty() ? 0 : std::min(selectedList_, records.eventLists.size() - 1);
    StripFrame frame;
    // The frame only points at the script, the local tempo and the envelope, so it must not be
    // kept beyond this call.
    frame.script = &records;
    frame.tempo = &beats;
    frame.envelope = &envelope_;
    // The envelope begins with the track's first sample, which belongs to t = kLead.
    frame.envelopeFrom = kLead;
    frame.t = time();
    frame.loopFrom = loopFrom();
    frame.loopTo = loopTo();
    frame.looping = looping_;
    frame.selectedList = selectedList_;
    frame.recording = recorder_.recording();
    frame.recordFrom = recorder_.pressedAt();
    drawTimelineStrip(strip_, frame, picture);
}

void Authoring::showStatus(const std::string& line) {
    setGlWindowTitle((std::string(kProductionTitle) + " | " + line).c_str());
}

std::string Authoring::afterFrame(double now) {
    ++framesSinceStatus_;
    // Any real time lies above -1e299, so this recognises the initial -1e300 without a separate
    // flag.
    if (lastStatus_ < -1e299 || held_) {
        // The first frame, or the first drawn after a hold: the count starts
        // here, so the time held without drawing does not lower the rate.
        held_ = false;
        lastStatus_ = now;
        framesSinceStatus_ = 0;
        return {};
    }
    if (now - lastStatus_ < kStatusInterval) return {};
    // Divides by the time really passed, not by the nominal interval: 66 frames in 1.1 s give 60
    // fps.
    framesPerSecond_ = static_cast<double>(framesSinceStatus_) / (now - lastStatus_);
    lastStatus_ = now;
    framesSinceStatus_ = 0;
    const std::string line = status(time(), framesPerSecond_);
    showStatus(line);
    return line;
}

// Shares lastStatus_ with afterFrame but counts no frame. held_ tells the next afterFrame to start
// its count anew.
std::string Authoring::whileHolding(double now) {
    held_ = true;
    if (now - lastStatus_ < kStatusInterval) return {};
    lastStatus_ = now;
    const std::string line = status(time(), framesPerSecond_);
    showStatus(line);
    return line;
}

}  // namespace app
