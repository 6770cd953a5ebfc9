#include "audio/MusicPlayer.h"

#include "audio/Mp3Decoder.h"
#include "platform/Platform.h"
#include "platform/Threads.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

namespace audio {

MusicPlayer::~MusicPlayer() {
    joinPrefetch();
    freeAudio();
}

void MusicPlayer::probe(const char* fileName, bool keepDecoded, Probe& out) {
    out = Probe{};
    if (!readMp3File(fileName, out.bytes, &out.error)) {
        out.bytes = std::vector<std::uint8_t>{};
        return;
    }
    if (keepDecoded) {
        // The one decode gives the length too: measuring first would decode twice.
        out.ok = decodeMp3(out.bytes.data(), out.bytes.size(), out.decoded, &out.error);
        out.info = Mp3Info{out.decoded.sampleRate, out.decoded.channels, out.decoded.frameCount()};
        out.bytes = std::vector<std::uint8_t>{};
        return;
    }
    out.ok = measureMp3(out.bytes.data(), out.bytes.size(), out.info, &out.error);
    if (!out.ok) out.bytes = std::vector<std::uint8_t>{};
}

void MusicPlayer::prefetch(const char* fileName) {
    joinPrefetch();
    prefetchName_ = fileName != nullptr ? fileName : "";
    prefetchKeep_ = keepDecoded_;
    prefetched_ = Probe{};
    // Without threads the probe runs here, and createStream takes it as well.
    if (!platform::threadsAvailable()) {
        probe(prefetchName_.c_str(), prefetchKeep_, prefetched_);
        return;
    }
    prefetchThread_ = std::thread([this]() { probe(prefetchName_.c_str(), prefetchKeep_, prefetched_); });
}

void MusicPlayer::joinPrefetch() {
    if (prefetchThread_.joinable()) prefetchThread_.join();
}

double MusicPlayer::now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void MusicPlayer::audioCallback(void* user, std::uint8_t* stream, int len) {
    auto* self = static_cast<MusicPlayer*>(user);
    self->fill(reinterpret_cast<std::int16_t*>(stream), len / static_cast<int>(kDeviceChannels * sizeof(std::int16_t)));
}

// Runs on SDL's audio thread, under SDL's device lock: copies decoded
// samples and publishes the clock anchor, nothing else.
void MusicPlayer::fill(std::int16_t* out, int frames) noexcept {
    const double callbackTime = now();
    const TrackFeeder::Filled filled = feeder_.fill(out, frames);
    // Until the first samples of a play request go out, no anchor: the clock
    // stays where the request put it.
    if (filled.playing) {
        anchor_.store(ClockAnchor{filled.position, filled.advanced, callbackTime, filled.generation});
    }
    if (observer_ != nullptr) observer_(observerUser_, now() - callbackTime);
}

int MusicPlayer::initDevice() {
    if (device_ != 0) {
        started_ = 0;
        return 0;
    }
    if (!sdlAudioInitialised_) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return -1;
        sdlAudioInitialised_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = kDeviceRate;
    want.format = AUDIO_S16SYS;
    want.channels = kDeviceChannels;
    want.samples = kBufferFrames;
    want.callback = &MusicPlayer::audioCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No allowed changes: the callback always sees 44100 Hz stereo S16 and SDL
    // converts for the device. The device opens paused.
    device_ = SDL_OpenAudioDevice(deviceName_.empty() ? nullptr : deviceName_.c_str(), 0, &want, &have, 0);
    if (device_ == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdlAudioInitialised_ = false;
        return -1;
    }
    latencyFrames_ = outputLatencyFrames(SDL_GetCurrentAudioDriver(), have.samples);
    follower_.setParams(ClockParams{kDeviceRate, latencyFrames_, trackFrames_});
    started_ = 0;
    return 0;
}

std::uint32_t MusicPlayer::createStream(const char* fileName) {
    // A probe started by prefetch for this file is taken over.
    joinPrefetch();
    // A probe made for the other kind of stream (kept decode or not) is not taken.
    const bool prefetched = !prefetchName_.empty() && fileName != nullptr && prefetchName_ == fileName &&
                            prefetchKeep_ == keepDecoded_;
    Probe found = prefetched ? std::move(prefetched_) : Probe{};
    prefetchName_.clear();
    prefetched_ = Probe{};
    // Like the audio library it replaces: no stream without a device.
    if (device_ == 0) return 0;
    if (!prefetched) probe(fileName, keepDecoded_, found);
    if (!found.ok) {
        platform::debugPrintf("MusicPlayer::createStream - can't decode %s: %s\n",
                              fileName ? fileName : "(null)", found.error.c_str());
        return 0;
    }
    std::unique_ptr<TrackSource> source;
    std::int64_t frames = 0;
    const bool deviceFormat = found.info.sampleRate == kDeviceRate && found.info.channels == kDeviceChannels;
    if (deviceFormat && !keepDecoded_) {
        // Already in the device format: played from the MP3 bytes.
        std::string error;
        source = Mp3Source::open(std::move(found.bytes), &error);
        if (source == nullptr) {
            platform::debugPrintf("MusicPlayer::createStream - can't decode %s: %s\n", fileName, error.c_str());
            return 0;
        }
        frames = found.info.frames;
    } else {
        PcmTrack decoded = std::move(found.decoded);
        std::string error;
        if (decoded.frameCount() == 0 &&
            !decodeMp3(found.bytes.data(), found.bytes.size(), decoded, &error)) {
            platform::debugPrintf("MusicPlayer::createStream - can't decode %s: %s\n", fileName, error.c_str());
            return 0;
        }
        found = Probe{};
        PcmTrack converted;
        if (deviceFormat) {
            converted = std::move(decoded);  // kept as decoded: a seek is a copy
        } else if (!convertTrack(decoded, kDeviceRate, kDeviceChannels, converted)) {
            converted = PcmTrack{};
        }
        if (converted.frameCount() == 0) {
            platform::debugPrintf("MusicPlayer::createStream - can't convert %s\n", fileName);
            return 0;
        }
        frames = converted.frameCount();
        source = std::make_unique<PcmSource>(std::move(converted));
    }
    return openSource(std::move(source), frames);
}

std::uint32_t MusicPlayer::createStream(PcmTrack track) {
    if (device_ == 0 || track.frameCount() == 0) return 0;
    PcmTrack converted;
    if (track.sampleRate == kDeviceRate && track.channels == kDeviceChannels) {
        converted = std::move(track);
    } else if (!convertTrack(track, kDeviceRate, kDeviceChannels, converted) || converted.frameCount() == 0) {
        return 0;
    }
    const std::int64_t frames = converted.frameCount();
    return openSource(std::make_unique<PcmSource>(std::move(converted)), frames);
}

std::uint32_t MusicPlayer::openSource(std::unique_ptr<TrackSource> source, std::int64_t frames) {
    // Playing stops until the next playStream; the callback is never waited
    // for (it only sees the feeder's ring).
    feeder_.setSource(std::move(source), frames);
    trackFrames_ = frames;
    follower_.setParams(ClockParams{kDeviceRate, latencyFrames_, trackFrames_});
    follower_.reset();
    requestFrame_ = 0;
    pausedFrame_ = 0;
    stream_ = nextHandle_++;
    if (nextHandle_ == 0) nextHandle_ = 1;
    return stream_;
}

void MusicPlayer::startPlayback() {
    if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
    started_ = 1;
}

int MusicPlayer::playStream() { return playStreamFrom(0); }

int MusicPlayer::seekTo(std::int64_t frame) { return playStreamFrom(frame); }

int MusicPlayer::playStreamFrom(std::int64_t frame) {
    if (device_ == 0 || stream_ == 0) return 0;
    frame = std::clamp<std::int64_t>(frame, 0, trackFrames_);
    requestFrame_ = frame;
    if (paused_) pausedFrame_ = frame;
    follower_.reset(static_cast<double>(frame) / kDeviceRate);
    // The worker seeks and decodes; the callback starts the request once
    // enough is decoded, and plays silence until then.
    return feeder_.play(frame) != 0 ? 1 : 0;
}

std::int64_t MusicPlayer::framesHandedOut() const {
    ClockAnchor anchor;
    if (!readAnchor(anchor)) return requestFrame_;
    // The silence after the end counts on in the anchor; the track does not.
    return std::min(anchor.framesHandedOut, trackFrames_);
}

void MusicPlayer::pause() {
    if (paused_) return;
    paused_ = true;
    // Under SDL's device lock no callback runs: every callback after it sees
    // the hold, so the last anchor tells where the sound stops. Only this
    // thread waits here (for a callback in progress, a few microseconds);
    // the callback itself never waits.
    if (device_ != 0) SDL_LockAudioDevice(device_);
    feeder_.hold(true);
    pausedFrame_ = framesHandedOut();
    if (device_ != 0) SDL_UnlockAudioDevice(device_);
}

void MusicPlayer::resume() {
    if (!paused_) return;
    paused_ = false;
    // From the frame after the last one handed out: the clock holds there
    // until the device has played what it still had queued.
    follower_.reset(static_cast<double>(pausedFrame_) / kDeviceRate);
    feeder_.hold(false);
}

bool MusicPlayer::readAnchor(ClockAnchor& anchor) const {
    const std::uint32_t generation = feeder_.generation();
    if (generation == 0) return false;
    ClockAnchor copy;
    if (!anchor_.load(copy) || copy.generation != generation) return false;
    anchor = copy;
    return true;
}

double MusicPlayer::getPosition() {
    if (stream_ == 0) return 0.0;
    if (paused_) return static_cast<double>(pausedFrame_) / kDeviceRate;
    if (feeder_.generation() == 0) return 0.0;
    ClockAnchor anchor;
    const bool have = readAnchor(anchor);
    return follower_.update(have ? &anchor : nullptr, now());
}

bool MusicPlayer::hasEnded() const {
    if (stream_ == 0 || device_ == 0) return true;
    if (feeder_.generation() == 0) return false;
    // A device that was unplugged stops calling back: end rather than wait.
    if (started_ && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) return true;
    // A request from the end (a seek there) has nothing to play.
    if (requestFrame_ >= trackFrames_) return true;
    if (paused_) return pausedFrame_ >= trackFrames_;
    ClockAnchor anchor;
    return readAnchor(anchor) && follower_.heardToEnd(anchor);
}

int MusicPlayer::freeAudio() {
    joinPrefetch();  // a run ended while loading leaves the probe running
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);  // waits for the audio thread to finish
        device_ = 0;
    }
    if (sdlAudioInitialised_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdlAudioInitialised_ = false;
    }
    feeder_.setSource(nullptr, 0);
    trackFrames_ = 0;
    stream_ = 0;
    started_ = 0;
    paused_ = false;
    feeder_.hold(false);
    pausedFrame_ = 0;
    requestFrame_ = 0;
    anchor_.store(ClockAnchor{});
    follower_ = ClockFollower{};
    return 0;
}

double MusicPlayer::trackSeconds() const {
    return stream_ != 0 ? static_cast<double>(trackFrames_) / kDeviceRate : 0.0;
}

MusicPlayer& musicPlayer() {
    static MusicPlayer player;
    return player;
}

std::int64_t outputLatencyFrames(const char* driver, int bufferFrames) {
    const std::string name = driver != nullptr ? driver : "";
    // SDL's dummy driver plays each buffer right after its callback returns.
    if (name == "dummy") return bufferFrames;
    // PulseAudio (and PipeWire's PulseAudio server, which SDL reaches
    // through the same driver): SDL asks the server for a target length of
    // one buffer with adjusted latency. On a PulseAudio 16 null sink with
    // 1024-frame buffers `pactl list sink-inputs` showed a constant buffer
    // latency of 17.4 ms and a sink latency of 0.06 to 1.0 ms, and
    // bench/bench_avsync.sh (the window and the sink's monitor recorded with
    // one clock, the chain's own -0.75 ms taken off) showed the pictures
    // 4.9 ms after the sound when two whole buffers (46.4 ms) were reckoned,
    // and 2.5 ms before it with 41.1 ms once frames were drawn for their
    // display: the server keeps seven eighths of a buffer beyond the one
    // handed out, 43.5 ms in all.
    if (name == "pulseaudio") return bufferFrames + bufferFrames * 7 / 8;
    // ALSA, PipeWire's own driver and the rest: about one more buffer queued
    // (not measured here). Reckoning too much keeps the pictures a little
    // behind the sound, never ahead of it.
    return 2 * static_cast<std::int64_t>(bufferFrames);
}

std::vector<std::string> outputDeviceNames() {
    std::vector<std::string> names;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return names;
    for (int i = 0, count = SDL_GetNumAudioDevices(0); i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        if (name != nullptr) names.emplace_back(name);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return names;
}

}  // namespace audio
