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
//     (default: the 191.6 s shared sample), also scaled to 200 s.
//
// Usage: bench_clock [short.mp3 [long.mp3]]
#include "audio/MusicPlayer.h"
#include "platform/System.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <cstdlib>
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

}  // namespace

int main(int argc, char** argv) {
    platform::setEnv("SDL_AUDIODRIVER", "dummy");
    const std::string shortTrack =
        argc > 1 ? argv[1] : std::string(MORUN_FIXTURE_DIR) + "/audio/tone3s.mp3";
    const std::string longTrack =
        argc > 2 ? argv[2] : std::string(MORUN_SHARED_DIR) + "/samples/mp3/taglib-go_BeatThee_44k_stereo.mp3";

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
    return maxBack > 0.0 ? 1 : 0;
}
