// bench_clock: how good is the music clock?
//
// Plays an MP3 (default: the 3-second test fixture) on SDL's dummy audio
// driver, reads getPosition as fast as a frame loop could (several kHz) for
// the whole track, and prints:
//   - the largest backwards step (must be 0) and the largest forward jump
//     between two readings (also net of the steady time between them),
//   - the deviation of the position from a steady clock started at
//     playStream: its mean (the start-up offset), and max / RMS around the
//     mean, plus the drift of the device against the steady clock and the
//     max / RMS left after removing that drift,
//   - the time createStream takes (decode + conversion) for a long track
//     (default: the 191.6 s shared sample), also scaled to 200 s,
//   - over the whole long track, and over a copy of it with three long runs
//     of garbage (1 MiB of random bytes each) inside: the audio callback's
//     own time (p50, p99, max) and its underruns, beside the time decoding
//     one callback's worth of samples takes (the work the callback did when
//     it decoded itself; on the worker now).
//
//   - seek latency over the long track, decoded as it plays and kept
//     decoded (setKeepDecoded): p50 / max of the time from seekTo to the
//     worker having the target's first samples ready (paused, so that only
//     the worker counts), and of the time until the clock moves past the
//     target while playing (the device's buffering included); and the
//     worker's own part apart from any device (the source's seek and the
//     decode of the quarter second a request waits for).
//
// The whole-track runs play at N times a device's pace (--pace N, default 8)
// through SDL's disk driver into /dev/null, so that underruns are counted
// against a device N times faster than a real one; --pace 1 plays on the
// dummy driver in real time.
//
// Usage: bench_clock [--pace N] [short.mp3 [long.mp3]]
#include "audio/Mp3Decoder.h"
#include "audio/MusicPlayer.h"
#include "audio/TrackFeeder.h"
#include "audio/TrackSource.h"
#include "platform/System.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kReferenceTrackSeconds = 200.0;
constexpr auto kReadInterval = std::chrono::microseconds(200);

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Reading {
    double steady;    // seconds since playStream
    double position;  // getPosition
};

constexpr std::size_t kGarbageRunBytes = 1u << 20;
constexpr int kGarbageRuns = 3;
constexpr unsigned kGarbageSeed = 12345;
constexpr int kDefaultPace = 8;
constexpr std::int64_t kDecodeStepFrames = audio::MusicPlayer::kBufferFrames;

struct Percentiles {
    double p50 = 0.0, p99 = 0.0, max = 0.0;
    std::size_t count = 0;
};

Percentiles percentiles(std::vector<double> values) {
    Percentiles p;
    p.count = values.size();
    if (values.empty()) return p;
    std::sort(values.begin(), values.end());
    const auto at = [&values](double q) {
        return values[std::min(values.size() - 1, static_cast<std::size_t>(q * static_cast<double>(values.size())))];
    };
    p.p50 = at(0.50);
    p.p99 = at(0.99);
    p.max = values.back();
    return p;
}

// The track's bytes with kGarbageRuns runs of random bytes inserted at a
// quarter, a half and three quarters of the file (mid-frame).
std::vector<std::uint8_t> withGarbage(const std::vector<std::uint8_t>& bytes) {
    std::mt19937 rng(kGarbageSeed);
    std::vector<std::uint8_t> out;
    std::size_t from = 0;
    for (int k = 1; k <= kGarbageRuns; ++k) {
        const std::size_t at = bytes.size() * static_cast<std::size_t>(k) / (kGarbageRuns + 1);
        out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        for (std::size_t i = 0; i < kGarbageRunBytes; ++i) out.push_back(static_cast<std::uint8_t>(rng()));
        from = at;
    }
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end());
    return out;
}

// Seconds each read of one callback's worth of frames takes, decoding the
// whole track.
std::vector<double> decodeSteps(const std::vector<std::uint8_t>& bytes) {
    std::vector<double> steps;
    audio::Mp3Stream stream;
    if (!stream.open(bytes.data(), bytes.size())) return steps;
    std::vector<std::int16_t> block(static_cast<std::size_t>(kDecodeStepFrames * stream.channels()));
    for (;;) {
        const Clock::time_point start = Clock::now();
        const std::int64_t n = stream.read(block.data(), kDecodeStepFrames);
        steps.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        if (n < kDecodeStepFrames) break;
    }
    return steps;
}

// The callback's own times, written on the audio thread into room made
// before playback.
struct CallbackTimes {
    std::vector<double> seconds;
    std::atomic<std::size_t> count{0};
    static void observe(void* user, double took) {
        auto* self = static_cast<CallbackTimes*>(user);
        const std::size_t i = self->count.load(std::memory_order_relaxed);
        if (i < self->seconds.size()) {
            self->seconds[i] = took;
            self->count.store(i + 1, std::memory_order_release);
        }
    }
};

// SDL's disk driver waits this many whole milliseconds per buffer.
int diskDelayMs(int pace) {
    return std::max(1, audio::MusicPlayer::kBufferFrames * 1000 / audio::MusicPlayer::kDeviceRate / pace);
}

struct WholeTrack {
    bool ok = false;
    double seconds = 0.0;
    double wall = 0.0;
    float finalPosition = 0.0f;
    Percentiles callback;
    audio::MusicPlayer::Underruns underruns;
};

// Plays `file` from start to end at `pace` times a device's speed.
WholeTrack playWholeTrack(const std::string& file, int pace) {
    WholeTrack result;
    if (pace <= 1) {
        platform::setEnv("SDL_AUDIODRIVER", "dummy");
    } else {
        platform::setEnv("SDL_AUDIODRIVER", "disk");
        platform::setEnv("SDL_DISKAUDIOFILE", "/dev/null");
        platform::setEnv("SDL_DISKAUDIODELAY", std::to_string(diskDelayMs(pace)).c_str());
    }
    CallbackTimes times;
    audio::MusicPlayer player;
    player.setCallbackObserver(&CallbackTimes::observe, &times);
    if (player.initDevice() == 0 && player.createStream(file.c_str()) != 0) {
        result.seconds = player.trackSeconds();
        // Room for every callback of the track and some silence around it.
        times.seconds.resize(static_cast<std::size_t>(result.seconds * audio::MusicPlayer::kDeviceRate /
                                                      audio::MusicPlayer::kBufferFrames) + 4096);
        player.startPlayback();
        player.playStream();
        const Clock::time_point start = Clock::now();
        while (!player.hasEnded() && secondsSince(start) < result.seconds * 3 + 10) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            player.getPosition();
        }
        result.wall = secondsSince(start);
        result.ok = player.hasEnded();
        result.finalPosition = player.getPosition();
        result.underruns = player.underruns();
    }
    player.freeAudio();  // the audio thread has stopped: the times are complete
    times.seconds.resize(times.count.load(std::memory_order_acquire));
    result.callback = percentiles(times.seconds);
    platform::setEnv("SDL_AUDIODRIVER", "dummy");
    return result;
}

void printWholeTrack(const char* label, const std::string& file, const std::vector<std::uint8_t>& bytes, int pace) {
    const Percentiles decode = percentiles(decodeSteps(bytes));
    const WholeTrack run = playWholeTrack(file, pace);
    if (!run.ok) {
        std::printf("%s: can't play %s to its end\n", label, file.c_str());
        return;
    }
    std::printf("%s (%.1f s, %.1f MB, played in %.1f s): final position %.6f s\n", label, run.seconds,
                static_cast<double>(bytes.size()) / 1e6, run.wall, static_cast<double>(run.finalPosition));
    std::printf("  audio callback: %zu calls, p50 %.1f us, p99 %.1f us, max %.1f us; underruns: %lld callbacks, %lld frames\n",
                run.callback.count, run.callback.p50 * 1e6, run.callback.p99 * 1e6, run.callback.max * 1e6,
                static_cast<long long>(run.underruns.callbacks), static_cast<long long>(run.underruns.frames));
    std::printf("  decoding %lld frames (on the worker): p50 %.1f us, p99 %.1f us, max %.1f us\n",
                static_cast<long long>(kDecodeStepFrames), decode.p50 * 1e6, decode.p99 * 1e6, decode.max * 1e6);
}

constexpr int kReadySeeks = 40;
constexpr int kHeardSeeks = 15;
constexpr unsigned kSeekSeed = 2024;
constexpr auto kSeekPoll = std::chrono::microseconds(100);
constexpr double kSeekSafetySeconds = 10.0;

struct SeekLatency {
    bool ok = false;
    double createSeconds = 0.0;
    Percentiles ready;
    Percentiles heard;
};

// Random seeks over `file` on the dummy driver, the same targets for both
// ways of holding the track.
SeekLatency measureSeeks(const std::string& file, bool keepDecoded) {
    SeekLatency result;
    platform::setEnv("SDL_AUDIODRIVER", "dummy");
    audio::MusicPlayer player;
    player.setKeepDecoded(keepDecoded);
    if (player.initDevice() != 0) return result;
    const Clock::time_point createStart = Clock::now();
    if (player.createStream(file.c_str()) == 0) return result;
    result.createSeconds = secondsSince(createStart);
    const auto frames = static_cast<std::int64_t>(player.trackSeconds() * audio::MusicPlayer::kDeviceRate);
    std::mt19937 rng(kSeekSeed);
    std::uniform_int_distribution<std::int64_t> pick(0, std::max<std::int64_t>(frames - 1, 0));
    player.startPlayback();
    player.pause();
    std::vector<double> ready;
    for (int i = 0; i < kReadySeeks; ++i) {
        const Clock::time_point start = Clock::now();
        player.seekTo(pick(rng));
        while (!player.requestReady() && secondsSince(start) < kSeekSafetySeconds) std::this_thread::sleep_for(kSeekPoll);
        if (!player.requestReady()) return result;
        ready.push_back(secondsSince(start));
    }
    player.resume();
    std::vector<double> heard;
    for (int i = 0; i < kHeardSeeks; ++i) {
        const std::int64_t target = pick(rng);
        const Clock::time_point start = Clock::now();
        player.seekTo(target);
        const double at = player.getPosition();
        while (player.getPosition() <= at && !player.hasEnded() && secondsSince(start) < kSeekSafetySeconds)
            std::this_thread::sleep_for(kSeekPoll);
        heard.push_back(secondsSince(start));
    }
    player.freeAudio();
    result.ready = percentiles(ready);
    result.heard = percentiles(heard);
    result.ok = true;
    return result;
}

// The worker's own part of a seek, apart from any device: the source's
// seek to the target and the decode of the quarter second the callback
// waits for, at the same random targets (seconds each).
std::vector<double> sourceSeeks(audio::TrackSource& source, std::int64_t frames) {
    std::mt19937 rng(kSeekSeed);
    std::uniform_int_distribution<std::int64_t> pick(0, std::max<std::int64_t>(frames - 1, 0));
    std::vector<std::int16_t> primed(static_cast<std::size_t>(audio::TrackFeeder::kPrimeFrames * audio::MusicPlayer::kDeviceChannels));
    std::vector<double> took;
    for (int i = 0; i < kReadySeeks; ++i) {
        const std::int64_t target = pick(rng);
        const Clock::time_point start = Clock::now();
        source.seek(target);
        source.read(primed.data(), audio::TrackFeeder::kPrimeFrames);
        took.push_back(secondsSince(start));
    }
    return took;
}

void printSourceSeeks(const std::vector<std::uint8_t>& bytes) {
    std::unique_ptr<audio::Mp3Source> mp3 = audio::Mp3Source::open(bytes);
    audio::PcmTrack decoded;
    if (mp3 == nullptr || mp3->sampleRate() != audio::MusicPlayer::kDeviceRate ||
        mp3->channels() != audio::MusicPlayer::kDeviceChannels || !audio::decodeMp3(bytes.data(), bytes.size(), decoded)) {
        std::printf("worker's seek: the long track is not in the device format\n");
        return;
    }
    const std::int64_t frames = decoded.frameCount();
    const std::size_t keptBytes = decoded.samples.size() * sizeof(std::int16_t);
    audio::PcmSource kept(std::move(decoded));
    const Percentiles fromBytes = percentiles(sourceSeeks(*mp3, frames));
    const Percentiles fromKept = percentiles(sourceSeeks(kept, frames));
    std::printf("worker's seek + %lld frames (%d seeks): decoded as it plays p50 %.2f ms, max %.2f ms; "
                "kept decoded (%.1f MB) p50 %.3f ms, max %.3f ms\n",
                static_cast<long long>(audio::TrackFeeder::kPrimeFrames), kReadySeeks, fromBytes.p50 * 1e3,
                fromBytes.max * 1e3, static_cast<double>(keptBytes) / 1e6, fromKept.p50 * 1e3, fromKept.max * 1e3);
}

void printSeeks(const std::string& file) {
    for (const bool keep : {false, true}) {
        const SeekLatency s = measureSeeks(file, keep);
        const char* label = keep ? "kept decoded" : "decoded as it plays";
        if (!s.ok) {
            std::printf("seek latency (%s): can't measure on %s\n", label, file.c_str());
            continue;
        }
        std::printf("seek latency (%s; createStream %.1f ms): ready p50 %.2f ms, max %.2f ms (%zu seeks); "
                    "heard p50 %.1f ms, max %.1f ms (%zu seeks)\n",
                    label, s.createSeconds * 1e3, s.ready.p50 * 1e3, s.ready.max * 1e3, s.ready.count,
                    s.heard.p50 * 1e3, s.heard.max * 1e3, s.heard.count);
    }
}

}  // namespace

int main(int argc, char** argv) {
    platform::setEnv("SDL_AUDIODRIVER", "dummy");
    int pace = kDefaultPace;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pace") == 0 && i + 1 < argc) {
            pace = std::max(1, std::atoi(argv[++i]));
        } else {
            files.emplace_back(argv[i]);
        }
    }
    const std::string shortTrack =
        files.size() > 0 ? files[0] : std::string(MORUN_FIXTURE_DIR) + "/audio/tone3s.mp3";
    const std::string longTrack =
        files.size() > 1 ? files[1] : std::string(MORUN_SHARED_DIR) + "/samples/mp3/taglib-go_BeatThee_44k_stereo.mp3";

    std::vector<Reading> readings;
    double length = 0.0;
    {
        audio::MusicPlayer player;
        if (player.initDevice() != 0) {
            std::fprintf(stderr, "bench_clock: no audio device\n");
            return 1;
        }
        if (player.createStream(shortTrack.c_str()) == 0) {
            std::fprintf(stderr, "bench_clock: can't open %s\n", shortTrack.c_str());
            return 1;
        }
        length = player.trackSeconds();
        readings.reserve(static_cast<std::size_t>((length + 1.0) * 20000.0));
        player.startPlayback();
        player.playStream();
        const Clock::time_point start = Clock::now();
        while (!player.hasEnded() && secondsSince(start) < length * 3 + 5) {
            readings.push_back(Reading{secondsSince(start), player.getPosition()});
            std::this_thread::sleep_for(kReadInterval);
        }
        readings.push_back(Reading{secondsSince(start), player.getPosition()});
        player.freeAudio();
    }

    double maxBack = 0.0, maxJump = 0.0, maxJumpBeyondSteady = 0.0;
    for (std::size_t i = 1; i < readings.size(); ++i) {
        const double step = readings[i].position - readings[i - 1].position;
        maxBack = std::max(maxBack, -step);
        maxJump = std::max(maxJump, step);
        // A reader that was itself descheduled sees a large step that is right;
        // the step beyond the steady time between the readings is the clock's.
        maxJumpBeyondSteady = std::max(maxJumpBeyondSteady, step - (readings[i].steady - readings[i - 1].steady));
    }
    // Deviation from the steady clock while the track plays (the readings
    // after the end sit at the length and say nothing about the clock).
    std::vector<Reading> playing;
    for (const Reading& r : readings)
        if (r.position > 0.0 && r.position < length) playing.push_back(r);
    double mean = 0.0;
    for (const Reading& r : playing) mean += r.position - r.steady;
    mean /= static_cast<double>(std::max<std::size_t>(playing.size(), 1));
    double maxDev = 0.0, sumSq = 0.0;
    for (const Reading& r : playing) {
        const double d = r.position - r.steady - mean;
        maxDev = std::max(maxDev, std::abs(d));
        sumSq += d * d;
    }
    const double n = static_cast<double>(std::max<std::size_t>(playing.size(), 1));
    // Least-squares line position = a + b * steady: b - 1 is the device's drift.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Reading& r : playing) {
        sx += r.steady;
        sy += r.position;
        sxx += r.steady * r.steady;
        sxy += r.steady * r.position;
    }
    const double slope = (n * sxy - sx * sy) / std::max(n * sxx - sx * sx, 1e-12);
    const double intercept = (sy - slope * sx) / n;
    double maxFit = 0.0, sumFitSq = 0.0;
    for (const Reading& r : playing) {
        const double d = r.position - (intercept + slope * r.steady);
        maxFit = std::max(maxFit, std::abs(d));
        sumFitSq += d * d;
    }
    const double span = readings.empty() ? 0.0 : readings.back().steady;

    std::printf("track: %s (%.3f s)\n", shortTrack.c_str(), length);
    std::printf("readings: %zu over %.3f s (%.0f per second)\n", readings.size(), span,
                static_cast<double>(readings.size()) / std::max(span, 1e-9));
    std::printf("final position: %.6f s (track %.6f s)\n", readings.empty() ? 0.0 : readings.back().position, length);
    std::printf("largest backwards step: %.6f ms\n", maxBack * 1e3);
    std::printf("largest forward jump: %.3f ms (%.3f ms beyond the steady time between the two readings)\n",
                maxJump * 1e3, maxJumpBeyondSteady * 1e3);
    std::printf("deviation from steady clock: mean %.3f ms, max %.3f ms, RMS %.3f ms (around the mean)\n",
                mean * 1e3, maxDev * 1e3, std::sqrt(sumSq / n) * 1e3);
    std::printf("device drift against steady clock: %+.0f ppm; after removing it: max %.3f ms, RMS %.3f ms\n",
                (slope - 1.0) * 1e6, maxFit * 1e3, std::sqrt(sumFitSq / n) * 1e3);

    {
        audio::MusicPlayer player;
        if (player.initDevice() == 0) {
            const Clock::time_point start = Clock::now();
            const std::clock_t cpuStart = std::clock();
            const bool ok = player.createStream(longTrack.c_str()) != 0;
            const double took = secondsSince(start);
            // Processor time as well: on a shared, busy machine the wall time
            // says more about the other processes than about the decoder.
            const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
            if (ok) {
                const double scale = kReferenceTrackSeconds / player.trackSeconds();
                std::printf("createStream: %.1f ms wall, %.1f ms CPU for %.1f s (%s); per %.0f s of track: "
                            "%.1f ms wall, %.1f ms CPU\n",
                            took * 1e3, cpu * 1e3, player.trackSeconds(), longTrack.c_str(), kReferenceTrackSeconds,
                            took * 1e3 * scale, cpu * 1e3 * scale);
            } else {
                std::printf("createStream: can't open %s\n", longTrack.c_str());
            }
            player.freeAudio();
        }
    }

    printSeeks(longTrack);

    std::vector<std::uint8_t> bytes;
    if (!audio::readMp3File(longTrack.c_str(), bytes)) {
        std::printf("whole track: can't read %s\n", longTrack.c_str());
        return maxBack > 0.0 ? 1 : 0;
    }
    printSourceSeeks(bytes);
    const double bufferMs = 1000.0 * audio::MusicPlayer::kBufferFrames / audio::MusicPlayer::kDeviceRate;
    if (pace > 1) {
        std::printf("whole-track runs on the disk driver into /dev/null, %d ms per %.1f ms buffer (%.1fx a device's pace):\n",
                    diskDelayMs(pace), bufferMs, bufferMs / diskDelayMs(pace));
    } else {
        std::printf("whole-track runs on the dummy driver, in real time:\n");
    }
    printWholeTrack("whole track", longTrack, bytes, pace);
    const std::vector<std::uint8_t> damaged = withGarbage(bytes);
    const std::string damagedFile = platform::tempDirectory() + "/bench_clock_garbage.mp3";
    if (std::FILE* f = platform::openFile(damagedFile, "wb")) {
        const bool written = std::fwrite(damaged.data(), 1, damaged.size(), f) == damaged.size();
        std::fclose(f);
        if (written) printWholeTrack("with 3 garbage runs of 1 MiB", damagedFile, damaged, pace);
        platform::removeFile(damagedFile);
    }
    return maxBack > 0.0 ? 1 : 0;
}
