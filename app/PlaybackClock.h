// Where the live run's pictures take their time from: the music's playing
// position, or, when there is no sound device, a steady clock that runs for
// the length of the track in silence.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace app {

class PlaybackClock {
public:
    virtual ~PlaybackClock() = default;
    // Starts playing (on the first frame); started() is true afterwards.
    virtual void start() = 0;
    virtual bool started() const = 0;
    // The playing position in seconds: never decreasing, 0 before start.
    virtual double seconds() = 0;
    // True once the whole track has been played.
    virtual bool ended() = 0;
    // Plays again from the start (--loop, after the end): seconds() from 0.
    virtual void restart() = 0;
};

// The music player's stream (audio::musicPlayer()): start plays it from its
// first sample, the position and the end are the player's.
std::unique_ptr<PlaybackClock> makeMusicClock();

// A silent clock of `lengthSeconds`: seconds() is the time since start on
// `now` (the monotonic clock unless given), held at the length once it is
// reached, when ended() becomes true.
std::unique_ptr<PlaybackClock> makeSteadyClock(double lengthSeconds, std::function<double()> now = {});

// A time source the authoring keys drive: pause and resume, and seeks that
// land exactly on their target and run on from there. It never ends by itself:
// at the track's end it holds there, paused (an authoring run ends on Escape).
class AuthoringClock : public PlaybackClock {
public:
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual bool paused() const = 0;
    // Moves to `seconds`, clamped to [0, length()]: seconds() reads it right
    // after, and never decreases from there until the next seek.
    virtual void seek(double seconds) = 0;
    virtual double length() const = 0;
    bool ended() override { return false; }
    void restart() override {
        seek(0.0);
        resume();
    }
};

// The silent authoring clock (no sound device): the steady clock of
// `lengthSeconds` with pause and seek, on `now` (the monotonic clock unless
// given).
std::unique_ptr<AuthoringClock> makeSilentAuthoringClock(double lengthSeconds, std::function<double()> now = {});
// The music player's stream as an authoring clock: the sound follows every
// pause and seek.
std::unique_ptr<AuthoringClock> makeMusicAuthoringClock();

}  // namespace app
