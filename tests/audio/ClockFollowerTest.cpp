#include "audio/ClockFollower.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace {

using audio::AnchorSlot;
using audio::ClockAnchor;
using audio::ClockFollower;
using audio::ClockParams;

constexpr int kRate = 44100;

// A fake output device. It plays buffers back to back at exactly kRate; a
// buffer is asked for when a queue slot frees (queuedBuffers buffers wait
// behind the one playing), and the callback runs late by a random jitter.
// When a callback is later than the device needs it, the device runs dry
// (the true position holds) until the buffer arrives, as real drivers do.
struct FakeDevice {
    struct Options {
        const char* name;
        double maxJitterSeconds;
        std::vector<int> callbackFrames;  // sizes, used in turn
        int queuedBuffers;
        double stallAt = -1.0;            // steady time at which callbacks stop...
        double stallSeconds = 0.0;        // ...for this long
    };

    struct Buffer {
        std::int64_t startFrame, frames;
        double callbackTime, playStart;
    };

    explicit FakeDevice(const Options& o, unsigned seed) : opt(o), rng(seed) {}

    // Adds the next buffer; returns its anchor.
    ClockAnchor nextCallback() {
        const std::size_t k = buffers.size();
        const int n = opt.callbackFrames[k % opt.callbackFrames.size()];
        double request = 0.0;  // the first queuedBuffers + 1 buffers are asked for at 0
        if (k > static_cast<std::size_t>(opt.queuedBuffers)) {
            const Buffer& freed = buffers[k - 1 - static_cast<std::size_t>(opt.queuedBuffers)];
            request = freed.playStart + static_cast<double>(freed.frames) / kRate;
        }
        std::uniform_real_distribution<double> jitter(0.0, opt.maxJitterSeconds);
        double t = request + jitter(rng);
        if (opt.stallAt >= 0.0 && t >= opt.stallAt && t < opt.stallAt + opt.stallSeconds)
            t = opt.stallAt + opt.stallSeconds;
        const std::int64_t start = buffers.empty() ? 0 : buffers.back().startFrame + buffers.back().frames;
        const double previousEnd =
            buffers.empty() ? 0.0 : buffers.back().playStart + static_cast<double>(buffers.back().frames) / kRate;
        buffers.push_back(Buffer{start, n, t, std::max(previousEnd, t)});
        return ClockAnchor{start + n, n, t, 1};
    }

    // What the listener hears at `t`, in seconds of the track.
    double truePosition(double t) const {
        double pos = 0.0;
        for (const Buffer& b : buffers) {
            if (b.playStart > t) break;
            const double into = std::min(t - b.playStart, static_cast<double>(b.frames) / kRate);
            pos = (static_cast<double>(b.startFrame) + into * kRate) / kRate;
        }
        return pos;
    }

    Options opt;
    std::mt19937 rng;
    std::vector<Buffer> buffers;
};

struct RunResult {
    double maxBackwardStep = 0.0;
    double maxError = 0.0;      // |answer - heard|
    double maxAheadOfHandedOut = -1.0;
    double finalPosition = 0.0;
    bool ended = false;
};

// Plays a track of `trackSeconds` through the fake device and samples the
// clock every 0.5 ms from the first callback on, as the frame step would.
RunResult run(const FakeDevice::Options& o, double trackSeconds, unsigned seed) {
    FakeDevice device(o, seed);
    const auto trackFrames = static_cast<std::int64_t>(trackSeconds * kRate);
    const std::int64_t nominal = o.callbackFrames.front();
    ClockFollower clock(ClockParams{kRate, nominal * (o.queuedBuffers + 1), trackFrames});

    RunResult r;
    ClockAnchor latest = device.nextCallback();
    ClockAnchor pending = device.nextCallback();
    double last = 0.0;
    for (double t = latest.time; t < trackSeconds + 2.0 && !r.ended; t += 0.0005) {
        while (pending.time <= t) {
            latest = pending;
            pending = device.nextCallback();
        }
        const double p = clock.update(&latest, t);
        r.maxBackwardStep = std::max(r.maxBackwardStep, last - p);
        r.maxAheadOfHandedOut =
            std::max(r.maxAheadOfHandedOut, p - static_cast<double>(latest.framesHandedOut) / kRate);
        r.maxError = std::max(r.maxError, std::abs(p - std::min(device.truePosition(t), trackSeconds)));
        last = p;
        r.ended = clock.heardToEnd(latest);
        r.finalPosition = p;
    }
    return r;
}

TEST(ClockFollower, FollowsAJitteryDeviceMonotonicallyWithBoundedError) {
    struct Case {
        FakeDevice::Options device;
        double maxError;  // seconds
    };
    const Case cases[] = {
        {{"steady, one buffer queued", 0.0, {1024}, 1}, 0.0002},
        {{"5 ms jitter, one buffer queued", 0.005, {1024}, 1}, 0.0055},
        {{"jitter of nearly a period", 0.022, {1024}, 1}, 0.0225},
        {{"dummy-like: plays when handed out, 3 ms late", 0.003, {1024}, 0}, 0.0035},
        // The latency is reckoned from the usual size, so a queue of larger
        // buffers is heard up to about one buffer later than reckoned.
        {{"buffer sizes vary", 0.002, {1024, 512, 1536, 1024}, 1}, 0.03},
        {{"callbacks stall for 200 ms", 0.002, {1024}, 1, 1.0, 0.2}, 0.025},
    };
    for (const Case& c : cases) {
        for (unsigned seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << c.device.name << ", seed " << seed);
            const double length = 2.5;
            const RunResult r = run(c.device, length, seed);
            EXPECT_EQ(r.maxBackwardStep, 0.0);
            EXPECT_LE(r.maxAheadOfHandedOut, 1e-9);
            EXPECT_LE(r.maxError, c.maxError);
            ASSERT_TRUE(r.ended);
            EXPECT_EQ(r.finalPosition, static_cast<double>(static_cast<std::int64_t>(length * kRate)) / kRate);
        }
    }
}

TEST(ClockFollower, AnAnswerAheadOfANewAnchorIsPulledBackGently) {
    // Latency 1024 frames, callbacks of 1024 frames (23.2 ms).
    ClockFollower clock(ClockParams{kRate, 1024, 10 * kRate});
    const ClockAnchor a{4096, 1024, 1.000, 1};
    const double p0 = clock.update(&a, 1.010);
    EXPECT_NEAR(p0, 3072.0 / kRate + 0.010, 1e-9);
    // A new anchor whose raw position is 5 ms behind the last answer.
    const double rawBehind = p0 - 0.005;
    const ClockAnchor b{static_cast<std::int64_t>(std::llround((rawBehind + 1024.0 / kRate) * kRate)), 1024, 1.010, 1};
    const double rawAtB = clock.rawPosition(b, 1.010);
    ASSERT_LT(rawAtB, p0 - 0.004);
    // No snap back: it keeps moving, at half speed, until the raw one catches up.
    double last = p0;
    for (double t = 1.011; t < 1.030; t += 0.001) {
        const double p = clock.update(&b, t);
        const double raw = std::min(clock.rawPosition(b, t), static_cast<double>(b.framesHandedOut) / kRate);
        if (raw < last) EXPECT_NEAR(p - last, 0.001 * ClockFollower::kCatchUpRate, 1e-9) << t;
        else EXPECT_DOUBLE_EQ(p, raw) << t;
        last = p;
    }
}

TEST(ClockFollower, EdgesOfTheFormula) {
    struct Case {
        const char* name;
        ClockParams params;
        ClockAnchor anchor;
        double now;
        double expected;
    };
    const Case cases[] = {
        {"fewer frames handed out than the latency", {kRate, 2048, kRate}, {1024, 1024, 0.0, 1}, 0.001, 0.0},
        {"interpolation stops after one period", {kRate, 2048, 10 * kRate}, {4096, 1024, 0.0, 1}, 1.0,
         3072.0 / kRate},
        {"a latency of 0 never goes past what was handed out", {kRate, 0, 10 * kRate}, {4096, 1024, 0.0, 1},
         0.01, 4096.0 / kRate},
        {"capped at the track's length", {kRate, 1024, 3000}, {4096 - 1024, 1024, 0.0, 1}, 0.03,
         3000.0 / kRate},
        {"exact length once heard", {kRate, 1024, 3000}, {4096 + 1024, 1024, 0.0, 1}, 0.0, 3000.0 / kRate},
        {"an anchor from the future counts from its own time", {kRate, 1024, 10 * kRate},
         {4096, 1024, 5.0, 1}, 4.0, 3072.0 / kRate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockFollower clock(c.params);
        EXPECT_DOUBLE_EQ(clock.update(&c.anchor, c.now), c.expected);
    }
    ClockFollower clock(ClockParams{kRate, 1024, kRate});
    EXPECT_EQ(clock.update(nullptr, 3.0), 0.0);  // nothing handed out yet
}

TEST(ClockFollower, ResetStartsAgainFromZero) {
    ClockFollower clock(ClockParams{kRate, 1024, 10 * kRate});
    const ClockAnchor late{100 * 1024, 1024, 0.0, 1};
    EXPECT_GT(clock.update(&late, 0.0), 2.0);
    clock.reset();
    EXPECT_EQ(clock.update(nullptr, 0.1), 0.0);
    const ClockAnchor first{1024, 1024, 0.2, 2};
    EXPECT_NEAR(clock.update(&first, 0.21), 0.01, 1e-9);

    // From a later frame (anchors carry the track position): the answer
    // holds at the start until the sound from there is heard, then follows.
    clock.reset(2.0);
    EXPECT_EQ(clock.update(nullptr, 1.0), 2.0);
    const ClockAnchor seeked{2 * kRate + 512, 512, 1.0, 3};
    EXPECT_EQ(clock.update(&seeked, 1.001), 2.0);  // its frames are not yet heard (1024 of latency)
    const ClockAnchor heard{2 * kRate + 3072, 1024, 1.05, 3};
    EXPECT_NEAR(clock.update(&heard, 1.06), 2.0 + 2048.0 / kRate + 0.01, 1e-9);
    // A start past the end is the end.
    clock.reset(20.0);
    EXPECT_EQ(clock.update(nullptr, 2.0), 10.0);
}

TEST(AnchorSlot, ReaderNeverSeesAHalfWrittenAnchor) {
    AnchorSlot slot;
    constexpr std::int64_t kWrites = 200000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (std::int64_t k = 1; k <= kWrites; ++k)
            slot.store(ClockAnchor{k * 1024, k, static_cast<double>(k) * 0.5, static_cast<std::uint32_t>(k)});
        done.store(true);
    });
    std::int64_t torn = 0, reads = 0, lastFrames = 0;
    bool backwards = false;
    while (!done.load()) {
        ClockAnchor a;
        if (!slot.load(a)) continue;
        ++reads;
        if (a.framesHandedOut != a.periodFrames * 1024 || a.time != static_cast<double>(a.periodFrames) * 0.5 ||
            a.generation != static_cast<std::uint32_t>(a.periodFrames))
            ++torn;
        if (a.framesHandedOut < lastFrames) backwards = true;
        lastFrames = a.framesHandedOut;
    }
    writer.join();
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_FALSE(backwards);
    ClockAnchor final;
    ASSERT_TRUE(slot.load(final));
    EXPECT_EQ(final.framesHandedOut, kWrites * 1024);
}

}  // namespace
