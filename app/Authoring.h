// The authoring mode (--dev): the production under the author's keys. Space
// pauses and resumes pictures and sound together; Left / Right seek 1 s (10 s
// with Shift); Page Up / Page Down jump to the previous / next scene start;
// [ and ] set the loop region's two ends and L loops it; Home restarts. The
// window title and a status line on stderr once a second show t, the scenes
// and effects active at t and the frame rate.
//
// T shows the timeline strip (app/TimelineStrip.h) and the mouse cursor: a
// click on it seeks, a drag sets the loop region and loops it, the wheel
// zooms. With the script's tempo, Ctrl+Left / Right seek a beat (a bar with
// Shift) and Alt+[ / ] set a mark on the nearest beat. Tab / Shift+Tab
// select the event list that Enter, held, records a cue into (written into
// script.xml at once, app/CueRecorder.h); Ctrl+Z takes the last one back.
//
// Times here are the pictures' t (the clock's seconds + the lead). Every
// seek clamps to the track: below 0 to its start, past its end to the end,
// where the run holds, paused, instead of ending. A seek rebuilds the
// timeline as a fresh start has it, advances its motion to the target
// without drawing the frames before it (timeline::Demo::advanceTo) and plays
// on from there: on the 60 Hz grid it lands on the picture a continuous run
// shows at the target. A reload keeps t and advances the new timeline alike.
// The seek keys move t at once and rebuild once they rest (kSeekRest): a
// burst of presses rebuilds once, for its last target, and the frames go on
// meanwhile (drawn by the timeline as it was, at the new t).
#pragma once

#include "app/CueRecorder.h"
#include "app/GlWindow.h"
#include "app/PlaybackClock.h"
#include "app/TimelineStrip.h"
#include "timeline/Tempo.h"

#include <functional>
#include <string>
#include <vector>

namespace timeline {
class Production;
struct Script;
}  // namespace timeline

namespace app {

class Session;

// The authoring keys (Windows virtual-key codes, as KeyPress has them).
constexpr int kKeyPause = 0x20;         // Space
constexpr int kKeyPreviousScene = 0x21;  // Page Up
constexpr int kKeyNextScene = 0x22;      // Page Down
constexpr int kKeyRestart = 0x24;        // Home
constexpr int kKeyBack = 0x25;           // Left
constexpr int kKeyForward = 0x27;        // Right
constexpr int kKeyLoop = 'L';
constexpr int kKeyLoopStart = 0xDB;      // [
constexpr int kKeyLoopEnd = 0xDD;        // ]
constexpr int kKeyStrip = 'T';
constexpr int kKeyNextList = 0x09;       // Tab (with Shift: the previous list)
constexpr int kKeyRecord = 0x0D;         // Enter, held
constexpr int kKeyUndo = 'Z';            // with Ctrl

constexpr double kSeekStep = 1.0;        // Left / Right
constexpr double kLongSeekStep = 10.0;   // with Shift
// Page Up this close after a scene's start goes to the start before it.
constexpr double kPreviousSceneSlack = 0.5;
// A loop region shorter than this is not looped (L says so).
constexpr double kShortestLoop = 0.25;
constexpr double kStatusInterval = 1.0;  // seconds between status lines (paused too)
// A seek key rebuilds the timeline once no other has come for this long.
constexpr double kSeekRest = 0.25;
constexpr double kWatchInterval = 0.5;   // seconds between looks at the production's files
// A press on the strip that moves this far (picture units) is a drag.
constexpr double kDragUnits = 3.0;

// How the authoring mode rebuilds the production.
struct ProductionHooks {
    // A seek: a fresh timeline, as a fresh start has it, from the script
    // already read.
    std::function<void()> rebuild;
    // Whether the script or an asset changed since the last call; called
    // with the caller's time, at most every kWatchInterval.
    std::function<bool(double now)> changed;
    // Reads the production again and builds it in place; false when it no
    // longer loads (the previous timeline keeps running, the reason printed).
    std::function<bool()> reload;
    // The script's records as last read (the strip's rows, the tempo, the
    // lists' names); the script's file the cues are written into; the track
    // whose loudness the strip shows.
    std::function<const timeline::Script&()> script;
    std::string scriptPath;
    std::string trackPath;
};

// The hooks onto the production the authoring mode runs: a seek rebuilds
// it, a change of its files reloads it (one line on stderr says so; a
// refused reload prints the checker's findings, a replacing one its
// warnings, on stdout as --check does).
ProductionHooks productionHooks(timeline::Production& production);

class Authoring {
public:
    Authoring(Session& session, AuthoringClock& clock, ProductionHooks hooks = {});

    // One key press or release (Escape is the loop's: it ends the run).
    void handleKey(const KeyPress& press);
    // The mouse over `picture` (where the strip is drawn); only while the strip shows.
    void handleMouse(const MouseInput& input, const gfx::Picture& picture);
    // Draws the strip over the frame just drawn, when it shows.
    void drawOverlay(const gfx::Picture& picture);
    bool stripShown() const { return stripOn_; }
    std::size_t selectedList() const { return selectedList_; }
    // Before each frame, with the caller's time in seconds: the rebuild for
    // the seek keys once they rest, a reload when the production changed,
    // the jump back at the loop region's end.
    void beforeFrame(double now);
    // After each frame: counts it; once a second sets the window title and
    // returns the status line (empty otherwise).
    std::string afterFrame(double now);
    // Each turn the run holds without drawing: once a second sets the window
    // title and returns the status line, "paused at t" (empty otherwise).
    // The frame rate after the hold counts only the frames drawn after it.
    std::string whileHolding(double now);

    // The pictures' t now.
    double time();
    // Seeks to t (clamped to the track), rebuilding the timeline first.
    void seekTo(double t);
    // Whether a seek key's rebuild waits for the keys to rest.
    bool rebuildPending() const { return rebuildPending_; }

    // t, the scenes and effects active at t, the frame rate, pause and loop.
    std::string status(double t, double framesPerSecond);

    // Started and paused (by the author or at the track's end).
    bool holding() const { return clock_.started() && clock_.paused(); }
    // Whether a paused run must draw again (after a seek, a reload or a
    // resize); true once per such change.
    bool takeRedraw();
    void requestRedraw() { redraw_ = true; }

    bool looping() const { return looping_; }
    double loopFrom() const;
    double loopTo() const;
    int rebuilds() const { return rebuilds_; }
    int reloads() const { return reloads_; }  // reloads tried

private:
    // A fresh timeline advanced to t.
    void rebuild(double t);
    // The current timeline's motion advanced to t (clamped to the track).
    void advanceMotion(double t);
    const timeline::Script& script() const;
    timeline::Tempo tempo() const;
    void toggleStrip();
    void selectList(int step);
    void finishRecording();
    // Starts looping the region, or says in one line why not.
    void loopRegion();
    // A seek key: t moves now, the rebuild waits until the keys rest.
    void seekSoon(double t);
    void showStatus(const std::string& line);
    std::vector<double> sceneStarts() const;

    Session& session_;
    AuthoringClock& clock_;
    ProductionHooks hooks_;
    // The loop region's marks, in the order the author set them (the region
    // runs between them whichever comes first).
    double markStart_;
    double markEnd_;
    bool looping_ = false;
    bool redraw_ = false;
    int rebuilds_ = 0;
    int reloads_ = 0;
    double lastWatch_ = -1e300;
    double lastStatus_ = -1e300;
    long framesSinceStatus_ = 0;
    double framesPerSecond_ = 0.0;
    bool rebuildPending_ = false;
    bool seekKeySeen_ = false;  // since the last beforeFrame
    double lastSeekKey_ = 0.0;
    bool held_ = false;         // held without drawing since the last frame

    TimelineStrip strip_;
    bool stripOn_ = false;
    bool envelopeRead_ = false;
    std::vector<float> envelope_;
    // A press on the strip: where (window x) and at which t; a drag once it moved.
    bool mouseDown_ = false;
    bool dragging_ = false;
    int pressX_ = 0;
    double pressT_ = 0.0;
    std::size_t selectedList_ = 0;
    CueRecorder recorder_;
};

}  // namespace app
