// One session of the production: the start-up (the timeline built by the
// production, the track), the pictures' time source and the frame step. The
// live run, the authoring mode, the capture modes and the benchmark all run
// through it, so the sequence and its constants exist once.
#pragma once

#include "app/PlaybackClock.h"
#include "audio/PcmTrack.h"

#include <functional>
#include <memory>
#include <string>

namespace timeline {
class Demo;
class Production;
}

namespace app {

// The live run's pause after the full bar, before the first frame.
constexpr unsigned kStartPauseMs = 1000;

enum class StartMode {
    Live,         // the sound device and the stream (the silent clock without a device), 1 s after the full bar
    Authoring,    // as Live, without any pause, on an authoring clock (pause, seek)
    Frames,       // no device: the track's length only (PNG capture, benchmark)
    FramesAndSound,  // no device: the track decoded to samples as well (video)
};

// Optional hooks into the start-up: the benchmark's measurements.
struct StartUpHooks {
    // Draws each loading bar (drawLoadingBar unless set; the authoring mode
    // draws only the full one).
    std::function<void(float percent)> bar;
    std::function<void()> afterScript;       // once the script and its assets are loaded
};

// Wall seconds of the start-up's parts.
struct StartUpTimes {
    double script = 0.0;  // the production's build: parse, scenes, effects, assets, its bars
    double track = 0.0;   // afterwards: the device and the stream, or the rest of the decode
};

class Session {
public:
    // A session of `production`, which outlives it.
    explicit Session(timeline::Production& production);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Builds the timeline from the production's script into its demo() (the
    // loading bar drawn as it goes, except in the authoring mode) and opens
    // the track as `mode` asks, then draws the full bar. Live and Authoring: 1,
    // or -1 when the sound device could not be opened; then the production
    // plays in silence on the steady clock for the length of the track (one
    // line on stderr says so), or, when the track does not decode either,
    // the first frame ends the run. Frames modes: 1, or -1 when the track
    // does not decode (trackPlayable() false).
    int startUp(StartMode mode, const StartUpHooks& hooks = {});
    bool started() const { return started_; }
    // Start-up was cut short by a request to end (Escape, a close request,
    // an interrupt): the track was neither opened nor started.
    bool endedWhileLoading() const { return endedWhileLoading_; }
    bool trackPlayable() const { return trackSeconds_ > 0.0; }
    double trackSeconds() const { return trackSeconds_; }
    // Frames modes: why the track does not play, in a few words (empty when
    // it plays, or when the decoder gave no reason).
    const std::string& trackProblem() const { return trackProblem_; }
    // The decoded track (FramesAndSound only).
    const audio::PcmTrack& samples() const { return samples_; }
    const StartUpTimes& times() const { return times_; }
    // True when the pictures run on the sound device's stream.
    bool withSound() const { return withSound_; }

    timeline::Production& production() { return production_; }
    // The production's current timeline (replaced by every build).
    timeline::Demo& demo();

    // Starts the production again from the beginning (--loop, after the
    // track's end): a fresh timeline built as start-up builds it, its
    // loading bars drawn without their pauses, and the clock from 0 on the
    // same sound device (or the silent clock). 1, or -1 when the run was
    // asked to end meanwhile.
    int restart(const StartUpHooks& hooks = {});
    // How many times restart() ran.
    long restarts() const { return restarts_; }
    // Runs that start again build from the decoded files kept in memory
    // (before startUp).
    void setRestarting(bool restarting) { restarting_ = restarting; }

    // The pictures are shown this much later than the sound (negative:
    // earlier): pictureTime() is that much behind the clock, never below 0.
    void setPictureDelay(double seconds) { pictureDelay_ = seconds; }
    // The live run's forecast of the middle of the next frame's time on
    // screen, from its start (DisplayForecast): its t is the heard position
    // at that moment.
    // While the clock runs on, t never goes back for a smaller forecast.
    void setDisplayLead(double seconds) { displayLead_ = seconds; }

    // The pictures' time source (the music's clock until replaced).
    void setClock(std::unique_ptr<PlaybackClock> clock);
    PlaybackClock& clock() { return *clock_; }
    // t of the pictures: the clock's seconds + the lead + the display lead
    // - the picture delay, as a 32-bit float.
    float pictureTime();

    // One frame: starts the clock on the first call, draws the scheduled
    // scenes at pictureTime(). 1 to go on, -1 to end the run (a cancelled GL
    // error report before drawing, the clock's end after it: that picture is
    // flushed but never shown).
    int frameStep();

private:
    bool startSilently(const std::string& music, StartMode mode);
    void drawFullBar(const StartUpHooks& hooks);

    timeline::Production& production_;
    std::unique_ptr<PlaybackClock> clock_;
    bool started_ = false;
    bool endedWhileLoading_ = false;
    bool withSound_ = false;
    double trackSeconds_ = 0.0;
    double pictureDelay_ = 0.0;
    double displayLead_ = 0.0;
    double lastBase_ = 0.0;  // the last t without the display lead
    double lastTime_ = 0.0;  // and with it
    bool restarting_ = false;
    long restarts_ = 0;
    audio::PcmTrack samples_;
    std::string trackProblem_;
    StartUpTimes times_;
};

}  // namespace app
