#include "app/Session.h"

#include "app/GlWindow.h"
#include "app/LoadingBar.h"
#include "audio/Mp3Decoder.h"
#include "audio/MusicPlayer.h"
#include "platform/Gl.h"
#include "platform/Platform.h"
#include "platform/Threads.h"
#include "timeline/Demo.h"
#include "timeline/Production.h"
#include "timeline/ProductionFiles.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

namespace app {
namespace {

constexpr float kFullBar = 100.0f;
constexpr const char* kNoScriptLine = "morun: cannot read %s (%s): nothing is drawn over the track\n";
// The start pause reads events this often, so the window answers and
// Escape ends it.
constexpr unsigned kPauseStepMs = 10;

// Waits `ms` (unless pauses are off) while answering the window; ends early
// when the run is asked to end.
void pauseAnswering(unsigned ms) {
    if (!platform::pausesEnabled()) return;
    const double until = platform::monotonicSeconds() + ms / 1000.0;
    while (!endRequested() && platform::monotonicSeconds() < until) {
        pumpEvents();
        platform::delayMs(kPauseStepMs);
    }
}

}  // namespace

Session::Session(timeline::Production& production) : production_(production), clock_(makeMusicClock()) {}

timeline::Demo& Session::demo() { return production_.demo(); }

void Session::setClock(std::unique_ptr<PlaybackClock> clock) {
    if (clock) clock_ = std::move(clock);
}

float Session::pictureTime() {
    const double base = clock_->seconds() + timeline::kPictureClockLead - pictureDelay_;
    double t = base + displayLead_;
    // A seek or a new start moves the clock back, and t with it.
    if (base >= lastBase_) t = std::max(t, lastTime_);
    lastBase_ = base;
    lastTime_ = t;
    return static_cast<float>(std::max(t, 0.0));
}

// Without a sound device the production plays in silence for the length of
// the track, on the steady clock. False when the track does not decode.
bool Session::startSilently(const std::string& music, StartMode mode) {
    const char* reason = SDL_GetError();
    const std::string why = reason != nullptr && *reason != '\0' ? std::string(" (") + reason + ")" : "";
    double seconds = 0.0;
    const bool measured = audio::measureTrack(music, seconds);
    audio::musicPlayer().createStream(music.c_str());  // takes the prefetch back; opens nothing without a device
    if (!measured) return false;
    std::fprintf(stderr, "morun: no sound device%s: playing in silence on the system clock\n", why.c_str());
    trackSeconds_ = seconds;
    if (mode == StartMode::Authoring) {
        clock_ = makeSilentAuthoringClock(seconds);
    } else {
        clock_ = makeSteadyClock(seconds);
    }
    return true;
}

int Session::startUp(StartMode mode, const StartUpHooks& hooks) {
    const bool live = mode == StartMode::Live || mode == StartMode::Authoring;
    const std::string music = production_.path(timeline::kTrackFileName);
    audio::MusicPlayer& player = audio::musicPlayer();

    // The track decodes on a worker while the script and the assets load.
    std::future<bool> decoding;
    audio::Mp3Info info;
    if (live) {
        // The authoring mode keeps the whole decode, so that a seek is a copy;
        // so does a build without threads, where the audio callback hands
        // out copies of it instead of a worker decoding ahead.
        player.setKeepDecoded(mode == StartMode::Authoring || !platform::threadsAvailable());
        player.prefetch(music.c_str());
    } else {
        const bool withSamples = mode == StartMode::FramesAndSound;
        // Without threads (the web build) the decode runs on this thread
        // when its result is asked for, after the script and the assets.
        const std::launch policy = platform::threadsAvailable() ? std::launch::async : std::launch::deferred;
        decoding = std::async(policy, [this, &info, &music, withSamples]() {
            if (withSamples) {
                if (!audio::decodeMp3File(music.c_str(), samples_, &trackProblem_)) return false;
                info = audio::Mp3Info{samples_.sampleRate, samples_.channels, samples_.frameCount()};
                return true;
            }
            std::vector<std::uint8_t> bytes;
            return audio::readMp3File(music.c_str(), bytes, &trackProblem_) &&
                   audio::measureMp3(bytes.data(), bytes.size(), info, &trackProblem_);
        });
    }

    const double scriptBegin = platform::monotonicSeconds();
    timeline::BuildProgress progress;
    // Each bar draws through the timeline being built.
    const auto bar = [this](float percent) { drawLoadingBar(production_.demo(), percent); };
    // The authoring mode starts as its seeks rebuild: without bars.
    if (mode != StartMode::Authoring) {
        if (hooks.bar) {
            progress.bar = hooks.bar;
        } else {
            progress.bar = LoadingBarPacer(displayRefreshRate(), platform::monotonicSeconds, bar);
        }
    }
    progress.cancel = endRequested;
    // Only the authoring mode and a run that starts again build again.
    production_.setKeepFiles(mode == StartMode::Authoring || restarting_);
    // A missing, unreadable or malformed script leaves the timeline empty, as
    // designed; the run says so in every mode.
    if (production_.load(progress) < 0) {
        std::fprintf(stderr, kNoScriptLine, production_.path(timeline::kScriptFileName).c_str(),
                     production_.scriptProblem().c_str());
    }
    const double trackBegin = platform::monotonicSeconds();
    times_.script = trackBegin - scriptBegin;
    if (endRequested()) {
        // Asked to end while loading (Escape, a close request, an
        // interrupt): the track is neither opened nor started.
        if (decoding.valid()) decoding.wait();
        started_ = true;
        endedWhileLoading_ = true;
        return -1;
    }
    if (hooks.afterScript) hooks.afterScript();

    int result = 1;
    if (live) {
        const bool device = player.initDevice() == 0;
        if (device) {
            player.createStream(music.c_str());  // a missing track ends the run at the first frame
            trackSeconds_ = player.trackSeconds();
            withSound_ = true;
            if (platform::verbose()) {
                const char* driver = SDL_GetCurrentAudioDriver();
                std::fprintf(stderr, "morun: sound through %s, %.1f ms reckoned from a callback to the speaker\n",
                             driver != nullptr ? driver : "?", player.latencySeconds() * 1000.0);
            }
            if (mode == StartMode::Authoring) clock_ = makeMusicAuthoringClock();
        } else if (!startSilently(music, mode)) {
            // No device and no playable track: the first frame step ends the run.
            times_.track = platform::monotonicSeconds() - trackBegin;
            started_ = true;
            return -1;
        }
        result = device ? 1 : -1;
    } else {
        const bool playable = decoding.get();
        trackSeconds_ = playable ? info.lengthSeconds() : 0.0;
        result = playable ? 1 : -1;
    }
    times_.track = platform::monotonicSeconds() - trackBegin;

    drawFullBar(hooks);
    if (mode == StartMode::Live) pauseAnswering(kStartPauseMs);
    started_ = true;
    return result;
}

void Session::drawFullBar(const StartUpHooks& hooks) {
    if (hooks.bar) {
        hooks.bar(kFullBar);
    } else {
        drawLoadingBar(production_.demo(), kFullBar);
    }
}

int Session::restart(const StartUpHooks& hooks) {
    timeline::BuildProgress progress;
    // Each bar draws through the timeline being built.
    progress.bar = hooks.bar ? hooks.bar : [this](float percent) { drawLoadingBar(production_.demo(), percent); };
    progress.cancel = endRequested;
    const bool pauses = platform::pausesEnabled();
    platform::setPausesEnabled(false);
    production_.load(progress);
    if (!endRequested()) drawFullBar(hooks);
    platform::setPausesEnabled(pauses);
    if (endRequested()) return -1;
    clock_->restart();
    ++restarts_;
    return 1;
}

int Session::frameStep() {
    // The clock starts with the first frame, not at the end of start-up.
    if (!clock_->started()) clock_->start();
    const float t = pictureTime();
    timeline::Demo& demo = production_.demo();
    if (demo.quitRequested()) return -1;
    demo.render(t);
    if (clock_->ended()) return -1;  // the last picture is flushed but never shown
    glFlush();
    return 1;
}

}  // namespace app
