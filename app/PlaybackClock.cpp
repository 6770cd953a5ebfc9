#include "app/PlaybackClock.h"

#include "audio/Mp3Decoder.h"
#include "audio/MusicPlayer.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstdint>
#include <vector>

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
};

class SteadyClock : public PlaybackClock {
public:
    SteadyClock(double lengthSeconds, std::function<double()> now)
        : length_(std::max(0.0, lengthSeconds)), now_(std::move(now)) {
        if (!now_) now_ = platform::monotonicSeconds;
    }
    void start() override {
        origin_ = now_();
        started_ = true;
    }
    bool started() const override { return started_; }
    double seconds() override {
        if (!started_) return 0.0;
        // Held at the last value if the source ever stepped back.
        last_ = std::clamp(now_() - origin_, last_, length_);
        return last_;
    }
    bool ended() override { return started_ && seconds() >= length_; }

private:
    double length_;
    std::function<double()> now_;
    double origin_ = 0.0;
    double last_ = 0.0;
    bool started_ = false;
};

}  // namespace

std::unique_ptr<PlaybackClock> makeMusicClock() { return std::make_unique<MusicClock>(); }

std::unique_ptr<PlaybackClock> makeSteadyClock(double lengthSeconds, std::function<double()> now) {
    return std::make_unique<SteadyClock>(lengthSeconds, std::move(now));
}

bool measureTrack(const std::string& path, double& seconds, std::string* reason) {
    std::vector<std::uint8_t> bytes;
    audio::Mp3Info info;
    if (!audio::readMp3File(path.c_str(), bytes, reason) || !audio::measureMp3(bytes.data(), bytes.size(), info, reason)) {
        return false;
    }
    seconds = info.lengthSeconds();
    return seconds > 0.0;
}

}  // namespace app
