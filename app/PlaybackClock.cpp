/*
 * Supplies the time sources behind the factories at the end: two read the shared music player, two
 * count time from a `now` function. The steady clock wraps the silent authoring clock, so both
 * hold at the length by the same code. A silent reading is a base plus the time since an origin;
 * start, resume and seek each take a new origin. The music clocks leave the position to the
 * player.
 */
#include "app/PlaybackClock.h"

#include "audio/MusicPlayer.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace app {
namespace {

class MusicClock : public PlaybackClock {
public:
    void start() override {
        audio::MusicPlayer& player = audio::musicPlayer();
        player.startPlayback();
        player.playStream();
    }
    bool started() const override { return audio::musicPlayer().isStarted() != 0; }
    double seconds() override { return audio::musicPlayer().getPosition(); }
    bool ended() override { return audio::musicPlayer().hasEnded(); }
    void restart() override { audio::musicPlayer().playStream(); }
};

class SilentAuthoringClock : public AuthoringClock {
public:
    // A negative length becomes 0, because the clamps below need an upper bound no smaller than
    // the lower one.
    SilentAuthoringClock(double lengthSeconds, std::function<double()> now)
        : length_(std::max(0.0, lengthSeconds)), now_(std::move(now)) {
        if (!now_) now_ = platform::monotonicSeconds;
    }
    // base_ is left alone, so a seek made before the start counts: after seek(12) the clock runs
    // from 12.
    void start() override {
        origin_ = now_();
        started_ = true;
    }
    bool started() const override { return started_; }
    double seconds() override {
        if (!started_ || paused_) return base_;
        // Never below the last reading (a source stepping back), and held at
        // the end, paused there.
        last_ = std::clamp(base_ + now_() - origin_, last_, length_);
        // With base_ 5, origin_ 100 and the source at 102.5 the reading is 7.5. With a length of 7
        // it is cut to 7, and base_ takes the length because paused readings return base_.
        if (last_ >= length_) {
            base_ = length_;
            paused_ = true;
        }
        return last_;
    }
    void pause() override {
        if (paused_) return;
        // Read before the flag is set: once paused, seconds() would return the old base_ and lose
        // the time run since.
        base_ = seconds();
        paused_ = true;
    }
    void resume() override {
        if (!paused_) return;
        last_ = base_;
        // A fresh origin leaves the paused stretch out of the reading.
        origin_ = now_();
        paused_ = false;
    }
    bool paused() const override { return paused_; }
    void seek(double seconds) override {
        base_ = std::clamp(seconds, 0.0, length_);
        // last_ moves too, or a seek backwards would be clamped up to the old reading.
        last_ = base_;
        origin_ = now_();
        // A seek to the end pauses, and a later seek back stays paused until resume(), which is
        // why restart() calls both.
        if (!paused_ && base_ >= length_) paused_ = true;
    }
    double length() const override { return length_; }

private:
    double length_;
    std::function<double()> now_;
    double origin_ = 0.0;  // the source's reading at the last start, resume or seek
    double base_ = 0.0;    // the clock's reading then
    double last_ = 0.0;
    bool started_ = false;
    bool paused_ = false;
};

// The live run's silent clock: the authoring one, never paused or moved,
// ending when it holds at the length.
class SteadyClock : public PlaybackClock {
public:
    SteadyClock(double lengthSeconds, std::function<double()> now) : clock_(lengthSeconds, std::move(now)) {}
    void start() override { clock_.start(); }
    bool started() const override { return clock_.started(); }
    double seconds() override { return clock_.seconds(); }
    // Without the started() test a clock of length 0 would have ended before its first frame.
    bool ended() override { return clock_.started() && clock_.seconds() >= clock_.length(); }
    void restart() override { clock_.restart(); }

private:
    SilentAuthoringClock clock_;
};

class MusicAuthoringClock : public AuthoringClock {
public:
    void start() override {
        audio::MusicPlayer& player = audio::musicPlayer();
        player.startPlayback();
        // Seeks where MusicClock plays from the top, so that a target chosen before the start is
        // honoured.
        player.seekTo(frameOf(target_));
    }
    bool started() const override { return audio::musicPlayer().isStarted() != 0; }
    double seconds() override {
        audio::MusicPlayer& player = audio::musicPlayer();
        if (!started()) return target_;
        // At the track's end the player holds there, paused: a later seek
        // shows its target without playing until resumed.
        if (player.hasEnded() && !player.paused()) player.pause();
        return player.getPosition();
    }
    void pause() override { audio::musicPlayer().pause(); }
    void resume() override {
        audio::MusicPlayer& player = audio::musicPlayer();
        // At the end the next reading would pause the player again, so a seek back has to come
        // first.
        if (player.hasEnded()) return;
        player.resume();
    }
    bool paused() const override { return audio::musicPlayer().paused(); }
    void seek(double seconds) override {
        target_ = std::clamp(seconds, 0.0, length());
        audio::MusicPlayer& player = audio::musicPlayer();
        // The end: held there, paused.
        if (target_ >= length()) player.pause();
        // Before the start only target_ records the move, and start() applies it.
        if (started()) player.seekTo(frameOf(target_));
    }
    double length() const override { return audio::musicPlayer().trackSeconds(); }

private:
    // Rounds to the nearest frame, since truncating a product just under a whole number would land
    // one frame early.
    static std::int64_t frameOf(double seconds) {
        return static_cast<std::int64_t>(std::llround(seconds * audio::MusicPlayer::kDeviceRate));
    }
    double target_ = 0.0;  // a seek made before the start
};

}  // namespace

std::unique_ptr<AuthoringClock> makeSilentAuthoringClock(double lengthSeconds, std::function<double()> now) {
    return std::make_unique<SilentAuthoringClock>(lengthSeconds, std::move(now));
}

std::unique_ptr<AuthoringClock> makeMusicAuthoringClock() { return std::make_unique<MusicAuthoringClock>(); }

std::unique_ptr<PlaybackClock> makeMusicClock() { return std::make_unique<MusicClock>(); }

std::unique_ptr<PlaybackClock> makeSteadyClock(double lengthSeconds, std::function<double()> now) {
    return std::make_unique<SteadyClock>(lengthSeconds, std::move(now));
}

}  // namespace app
