// The decode-ahead path between the worker and the audio callback, driven
// from the test thread in the callback's place. The test calls fill only once
// the ring can meet it (ahead()), so what it checks does not depend on how
// fast the worker happens to run; the one wait for the worker is bounded by
// a safety limit that only keeps a broken feeder from hanging the suite.
#include "audio/TrackFeeder.h"

#include "audio/Mp3Decoder.h"
#include "audio/TrackSource.h"

#include "support/GlTest.h"

#include <gtest/gtest.h>

#include "AudioTestUtil.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace {

using audio::PcmTrack;
using audio::TrackFeeder;

constexpr int kChannels = TrackFeeder::kChannels;
constexpr auto kSafetyLimit = std::chrono::seconds(60);

// Waits until a fill of `frames` can be met from the ring: the request is
// primed and holds that many frames or its end.
bool waitUntilReady(const TrackFeeder& feeder, std::int64_t frames) {
    const auto deadline = std::chrono::steady_clock::now() + kSafetyLimit;
    for (;;) {
        const TrackFeeder::Ahead a = feeder.ahead();
        if (a.primed && (a.frames >= frames || a.end)) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// What the callback hands out from the current request until the track has
// ended and one buffer of silence followed, in buffers of `bufferFrames`.
// Until the request starts, the callback is called as a device would call it
// (it gives silence, and drops what older requests left in the ring); from
// its start on, only once the ring can meet the buffer.
struct Played {
    std::vector<std::int16_t> samples;  // the track's part only
    std::int64_t firstPosition = -1;    // position after the first buffer
    std::int64_t lastPosition = 0;
    bool monotonic = true;
};
Played playToEnd(TrackFeeder& feeder, int bufferFrames, std::int64_t trackFrames, bool alreadyStarted = false) {
    Played played;
    std::vector<std::int16_t> buffer(static_cast<std::size_t>(bufferFrames * kChannels));
    const auto silent = [&buffer]() {
        return std::all_of(buffer.begin(), buffer.end(), [](std::int16_t v) { return v == 0; });
    };
    const auto deadline = std::chrono::steady_clock::now() + kSafetyLimit;
    bool started = alreadyStarted;
    for (;;) {
        // Once the whole track is out, the callback needs nothing more.
        if (started && played.lastPosition < trackFrames && !waitUntilReady(feeder, bufferFrames)) {
            ADD_FAILURE() << "the worker never decoded ahead";
            return played;
        }
        std::fill(buffer.begin(), buffer.end(), std::int16_t{7});
        const TrackFeeder::Filled f = feeder.fill(buffer.data(), bufferFrames);
        if (!started && !f.playing) {
            EXPECT_TRUE(silent());
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the request never started";
                return played;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        EXPECT_TRUE(f.playing);
        if (played.firstPosition < 0) played.firstPosition = f.position;
        started = true;
        played.monotonic = played.monotonic && f.position >= played.lastPosition;
        const std::int64_t before = f.position - f.advanced;
        const std::int64_t trackPart = std::clamp<std::int64_t>(trackFrames - before, 0, bufferFrames);
        played.samples.insert(played.samples.end(), buffer.begin(), buffer.begin() + trackPart * kChannels);
        EXPECT_TRUE(std::all_of(buffer.begin() + trackPart * kChannels, buffer.end(), [](std::int16_t v) { return v == 0; }))
            << "sound after the end of the track";
        played.lastPosition = f.position;
        if (before >= trackFrames) return played;
    }
}

std::vector<std::int16_t> tail(const PcmTrack& track, std::int64_t fromFrame) {
    return std::vector<std::int16_t>(track.samples.begin() + std::min<std::int64_t>(fromFrame, track.frameCount()) * kChannels,
                                     track.samples.end());
}

class TrackFeederTest : public ::testing::Test {
protected:
    void SetUp() override {
        bytes = audiotest::readBytes(testsupport::fixturePath("audio/tone3s.mp3"));
        ASSERT_TRUE(audio::decodeMp3(bytes.data(), bytes.size(), whole));
        ASSERT_EQ(whole.channels, kChannels);
    }
    std::unique_ptr<audio::TrackSource> makeSource(bool mp3) {
        if (mp3) return audio::Mp3Source::open(bytes);
        return std::make_unique<audio::PcmSource>(whole);
    }
    std::vector<std::uint8_t> bytes;
    PcmTrack whole;
};

// Plays, replays and seeks (forwards, backwards, past the end) on both
// sources, in buffers that do and do not line up with the ring's blocks: the
// callback gets exactly the whole-file decode from the requested frame, the
// position runs from there to the track's end without going back.
TEST_F(TrackFeederTest, EveryRequestGetsTheWholeDecodeFromItsFrame) {
    struct Step {
        std::int64_t start;
        int bufferFrames;
    };
    const std::int64_t frames = whole.frameCount();
    const Step steps[] = {
        {0, 1024},                 // the play of the program
        {0, 700},                  // a replay, buffers across blocks
        {44100 + 123, 1024},       // a seek forwards into the tone
        {5000, 333},               // and back (the decoder starts over)
        {frames - 100, 1024},      // the last hundred frames
        {frames + 5000, 1024},     // past the end: ends at once
    };
    for (const bool mp3 : {true, false}) {
        SCOPED_TRACE(mp3 ? "MP3 source" : "PCM source");
        TrackFeeder feeder;
        feeder.setSource(makeSource(mp3), frames);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.start);
            ASSERT_NE(feeder.play(step.start), 0u);
            const Played played = playToEnd(feeder, step.bufferFrames, frames);
            const std::int64_t from = std::min(step.start, frames);
            EXPECT_TRUE(played.samples == tail(whole, from));
            EXPECT_TRUE(played.monotonic);
            EXPECT_EQ(played.firstPosition, std::min(from + step.bufferFrames, std::max(frames, from + step.bufferFrames)));
            EXPECT_GE(played.lastPosition, frames);  // the silence after the end counts on
        }
        EXPECT_EQ(feeder.underruns().callbacks, 0);
    }
}

// A replay asked for in the middle of a play drops what was decoded for the
// old request, even a block the callback had half handed out.
TEST_F(TrackFeederTest, ARequestInTheMiddleDropsWhatWasDecodedBefore) {
    const std::int64_t frames = whole.frameCount();
    TrackFeeder feeder;
    feeder.setSource(makeSource(true), frames);
    feeder.play(44100);
    std::vector<std::int16_t> buffer(500 * kChannels);
    ASSERT_TRUE(waitUntilReady(feeder, 500));
    const TrackFeeder::Filled first = feeder.fill(buffer.data(), 500);
    EXPECT_EQ(first.position, 44100 + 500);

    feeder.play(0);
    const Played played = playToEnd(feeder, 1024, frames);
    EXPECT_TRUE(played.samples == whole.samples);
    EXPECT_EQ(played.firstPosition, 1024);

    // Stopped: silence, nothing handed out.
    feeder.stop();
    std::fill(buffer.begin(), buffer.end(), std::int16_t{7});
    const TrackFeeder::Filled stopped = feeder.fill(buffer.data(), 500);
    EXPECT_FALSE(stopped.playing);
    EXPECT_EQ(stopped.generation, 0u);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::int16_t v) { return v == 0; }));
}

// While held the callback gives silence and hands nothing out, and the
// request goes on from the very frame where it stopped once released; a
// request made while held (two in a row) is decoded ahead meanwhile, the
// callback dropping what older requests left in the ring, and starts at its
// frame once released. A request finds room in the ring at once even when
// the one before filled its share of it.
TEST_F(TrackFeederTest, WhileHeldNothingIsHandedOutAndNewRequestsGetReady) {
    constexpr int kBuffer = 1024;
    const std::int64_t frames = whole.frameCount();
    for (const bool mp3 : {true, false}) {
        SCOPED_TRACE(mp3 ? "MP3 source" : "PCM source");
        TrackFeeder feeder;
        EXPECT_FALSE(feeder.ready());
        feeder.setSource(makeSource(mp3), frames);
        feeder.play(0);
        ASSERT_TRUE(waitUntilReady(feeder, kBuffer));
        EXPECT_TRUE(feeder.ready());
        std::vector<std::int16_t> heard(kBuffer * kChannels);
        ASSERT_EQ(feeder.fill(heard.data(), kBuffer).position, kBuffer);

        std::vector<std::int16_t> buffer(kBuffer * kChannels);
        const auto fillHeld = [&]() {
            std::fill(buffer.begin(), buffer.end(), std::int16_t{7});
            const TrackFeeder::Filled f = feeder.fill(buffer.data(), kBuffer);
            EXPECT_FALSE(f.playing);
            EXPECT_EQ(f.advanced, 0);
            EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::int16_t v) { return v == 0; }));
        };
        feeder.hold(true);
        for (int i = 0; i < 3; ++i) fillHeld();
        feeder.hold(false);
        const Played rest = playToEnd(feeder, kBuffer, frames, true);
        heard.insert(heard.end(), rest.samples.begin(), rest.samples.end());
        EXPECT_TRUE(heard == whole.samples);
        EXPECT_EQ(rest.firstPosition, 2 * kBuffer);

        feeder.hold(true);
        feeder.play(5000);
        feeder.play(44100 + 9);
        const auto deadline = std::chrono::steady_clock::now() + kSafetyLimit;
        while (!feeder.ready() && std::chrono::steady_clock::now() < deadline) {
            fillHeld();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(feeder.ready()) << "a request made while held was never decoded ahead";
        fillHeld();
        feeder.hold(false);
        const Played later = playToEnd(feeder, kBuffer, frames, true);
        EXPECT_TRUE(later.samples == tail(whole, 44100 + 9));
        EXPECT_EQ(later.firstPosition, 44100 + 9 + kBuffer);

        // A request whose ring is full ahead: the next one is decoded
        // without waiting for the callback to drop the old blocks.
        feeder.play(0);
        ASSERT_TRUE(waitUntilReady(feeder, TrackFeeder::kAheadBlocks * audio::SampleBlock::kFrames));
        feeder.play(2 * 44100 + 5);
        const auto noCallback = std::chrono::steady_clock::now() + kSafetyLimit;
        while (!feeder.ready() && std::chrono::steady_clock::now() < noCallback)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(feeder.ready()) << "a new request waited for the callback to make room";
        const Played third = playToEnd(feeder, kBuffer, frames);
        EXPECT_TRUE(third.samples == tail(whole, 2 * 44100 + 5));
        EXPECT_EQ(feeder.underruns().callbacks, 0);
    }
}

// A source that gives frames only as far as the test allows, so the worker
// falls behind the callback exactly where the test wants it to.
class GatedSource final : public audio::TrackSource {
public:
    GatedSource(PcmTrack track, std::atomic<std::int64_t>& allowed) : inner_(std::move(track)), allowed_(allowed) {}
    std::int64_t read(std::int16_t* out, std::int64_t maxFrames) override {
        while (position_ + maxFrames > allowed_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::int64_t n = inner_.read(out, maxFrames);
        position_ += n;
        return n;
    }
    bool seek(std::int64_t frame) override {
        position_ = frame;
        return inner_.seek(frame);
    }

private:
    audio::PcmSource inner_;
    std::atomic<std::int64_t>& allowed_;
    std::int64_t position_ = 0;
};

// When the worker falls behind, the callback gives silence at once instead
// of waiting, counts it, and does not move the position on; the track then
// goes on from the very frame where it stopped.
TEST_F(TrackFeederTest, AnUnderrunIsSilenceCountedAndLosesNoSample) {
    constexpr int kBuffer = audio::SampleBlock::kFrames;
    constexpr std::int64_t kAllowed = 16 * kBuffer;  // more than the priming, less than the ring
    const std::int64_t frames = whole.frameCount();
    std::atomic<std::int64_t> allowed{kAllowed};
    TrackFeeder feeder;
    feeder.setSource(std::make_unique<GatedSource>(whole, allowed), frames);
    feeder.play(0);
    ASSERT_TRUE(waitUntilReady(feeder, kAllowed));

    std::vector<std::int16_t> heard;
    std::vector<std::int16_t> buffer(kBuffer * kChannels);
    for (std::int64_t done = 0; done < kAllowed; done += kBuffer) {
        const TrackFeeder::Filled f = feeder.fill(buffer.data(), kBuffer);
        EXPECT_EQ(f.advanced, kBuffer);
        heard.insert(heard.end(), buffer.begin(), buffer.end());
    }
    EXPECT_EQ(feeder.underruns().callbacks, 0);

    std::fill(buffer.begin(), buffer.end(), std::int16_t{7});
    const TrackFeeder::Filled starved = feeder.fill(buffer.data(), kBuffer);
    EXPECT_TRUE(starved.playing);
    EXPECT_EQ(starved.advanced, 0);
    EXPECT_EQ(starved.position, kAllowed);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::int16_t v) { return v == 0; }));
    EXPECT_EQ(feeder.underruns().callbacks, 1);
    EXPECT_EQ(feeder.underruns().frames, kBuffer);

    allowed = frames;
    const Played rest = playToEnd(feeder, kBuffer, frames, true);
    heard.insert(heard.end(), rest.samples.begin(), rest.samples.end());
    EXPECT_TRUE(heard == whole.samples);
    EXPECT_EQ(rest.firstPosition, kAllowed + kBuffer);
    EXPECT_EQ(feeder.underruns().callbacks, 1);
}

}  // namespace
