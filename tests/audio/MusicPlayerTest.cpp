#include "audio/MusicPlayer.h"

#include "audio/Mp3Decoder.h"

#include "platform/System.h"
#include "support/GlTest.h"

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "AudioTestUtil.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using audio::MusicPlayer;

// Sets SDL_AUDIODRIVER for the life of the object and restores it after.
class AudioDriverOverride {
public:
    explicit AudioDriverOverride(const char* driver) {
        if (const char* old = std::getenv("SDL_AUDIODRIVER")) {
            hadOld_ = true;
            old_ = old;
        }
        platform::setEnv("SDL_AUDIODRIVER", driver);
    }
    ~AudioDriverOverride() {
        if (hadOld_) platform::setEnv("SDL_AUDIODRIVER", old_.c_str());
        else platform::unsetEnv("SDL_AUDIODRIVER");
    }

private:
    bool hadOld_ = false;
    std::string old_;
};

class MusicPlayerTest : public testsupport::SinkTest {
protected:
    void SetUp() override {
        SinkTest::SetUp();
        platform::setEnv("SDL_AUDIODRIVER", "dummy", false);  // CTest sets it; a manual run may not
    }
    std::string tone = testsupport::fixturePath("audio/tone3s.mp3");
};

// Counts the audio callbacks that have run to their end (the player's
// observer is called at the end of each). Made before the device is opened.
class CallbackCount {
public:
    explicit CallbackCount(MusicPlayer& player) { player.setCallbackObserver(&observe, this); }
    long count() const { return count_.load(); }

private:
    static void observe(void* user, double) { static_cast<CallbackCount*>(user)->count_.fetch_add(1); }
    std::atomic<long> count_{0};
};

// Reads the position just after a play request or a seek to `target`
// (callbacks counted `before` it). The position is the target exactly until
// the sound from there is heard, and never ahead of the audio handed out:
// with no callback since the request it reads the target itself; after some
// (a busy machine may take any time between two calls), at most the buffers
// they handed out past it (one more for a callback still running). Whatever
// the machine's speed, never below it.
double expectAtTarget(MusicPlayer& player, const CallbackCount& callbacks, long before, double target) {
    const double p = player.getPosition();
    const long ran = callbacks.count() - before;
    EXPECT_GE(p, target);
    if (ran == 0) {
        EXPECT_EQ(p, target);
    } else {
        const double handedOut = static_cast<double>((ran + 1) * MusicPlayer::kBufferFrames) / MusicPlayer::kDeviceRate;
        EXPECT_LE(p, target + handedOut) << ran << " callbacks since the request";
    }
    return p;
}

TEST_F(MusicPlayerTest, NothingOpenedIsHarmlessAndEndsAtOnce) {
    MusicPlayer player;
    EXPECT_TRUE(player.hasEnded());  // no stream
    EXPECT_EQ(player.getPosition(), 0.0f);
    EXPECT_EQ(player.isStarted(), 0);
    EXPECT_EQ(player.freeAudio(), 0);
    EXPECT_EQ(player.freeAudio(), 0);
    // No stream without a device, as with the library this replaces.
    EXPECT_EQ(player.createStream(tone.c_str()), 0u);
    // The frame step's first call still goes through.
    player.startPlayback();
    EXPECT_EQ(player.isStarted(), 1);
    EXPECT_EQ(player.playStream(), 0);
    EXPECT_EQ(player.getPosition(), 0.0f);
    EXPECT_TRUE(player.hasEnded());
}

TEST_F(MusicPlayerTest, MissingDeviceFailsInitAndTheRunEndsAfterOneFrame) {
    AudioDriverOverride noDevice("no-such-driver");
    MusicPlayer player;
    EXPECT_EQ(player.initDevice(), -1);
    EXPECT_EQ(player.createStream(tone.c_str()), 0u);
    player.startPlayback();
    player.playStream();
    EXPECT_EQ(player.getPosition(), 0.0f);
    EXPECT_TRUE(player.hasEnded());
    EXPECT_EQ(player.freeAudio(), 0);
}

TEST_F(MusicPlayerTest, BadFilesGiveNoStreamAndLeaveTheOpenOneAlone) {
    MusicPlayer player;
    ASSERT_EQ(player.initDevice(), 0);
    EXPECT_EQ(player.isStarted(), 0);
    const std::string empty = audiotest::writeTemp("empty.mp3", {});
    const std::string text = audiotest::writeTemp("text.mp3", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'm', 'p', '3'});
    const std::string missing = testsupport::fixturePath("audio/tevino-missing.mp3");
    for (const std::string& bad : {missing, empty, text}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(player.createStream(bad.c_str()), 0u);
        EXPECT_TRUE(player.hasEnded());
    }
    EXPECT_EQ(player.createStream(nullptr), 0u);

    const std::uint32_t handle = player.createStream(tone.c_str());
    EXPECT_NE(handle, 0u);
    EXPECT_DOUBLE_EQ(player.trackSeconds(), 3.0);
    EXPECT_FALSE(player.hasEnded());  // ready, not yet played
    EXPECT_EQ(player.createStream(text.c_str()), 0u);
    EXPECT_DOUBLE_EQ(player.trackSeconds(), 3.0);
    EXPECT_FALSE(player.hasEnded());
    EXPECT_EQ(player.freeAudio(), 0);
    EXPECT_TRUE(player.hasEnded());
    EXPECT_EQ(player.trackSeconds(), 0.0);
}

TEST_F(MusicPlayerTest, PrefetchedDecodeIsTakenOnlyForTheSameFile) {
    MusicPlayer player;
    // A prefetch before the device opens, as start-up does it.
    player.prefetch(tone.c_str());
    ASSERT_EQ(player.initDevice(), 0);
    EXPECT_NE(player.createStream(tone.c_str()), 0u);
    EXPECT_DOUBLE_EQ(player.trackSeconds(), 3.0);

    // A prefetch of another file is not taken for this one.
    const std::string mono = testsupport::fixturePath("audio/mono22k.mp3");
    player.prefetch(mono.c_str());
    EXPECT_NE(player.createStream(tone.c_str()), 0u);
    EXPECT_DOUBLE_EQ(player.trackSeconds(), 3.0);

    // A prefetched failure gives no stream and leaves the open one alone.
    const std::string missing = testsupport::fixturePath("audio/tevino-missing.mp3");
    player.prefetch(missing.c_str());
    EXPECT_EQ(player.createStream(missing.c_str()), 0u);
    EXPECT_DOUBLE_EQ(player.trackSeconds(), 3.0);

    // A prefetch made for the other kind of stream (the decode kept or not)
    // is not taken: the stream still gets the whole track.
    for (const bool keep : {true, false}) {
        player.setKeepDecoded(!keep);
        player.prefetch(tone.c_str());
        player.setKeepDecoded(keep);
        EXPECT_NE(player.createStream(tone.c_str()), 0u) << keep;
        EXPECT_DOUBLE_EQ(player.trackSeconds(), 3.0) << keep;
    }

    // A prefetch still running when the player is destroyed is waited for.
    player.prefetch(tone.c_str());
    EXPECT_EQ(player.freeAudio(), 0);
}

// Plays the whole fixture on the dummy driver, reading the clock as the frame
// step does. The checks do not depend on how fast the machine is: only the
// shape of the clock (start, order, end) is tested; the safety limit only
// keeps a broken clock from hanging the suite.
TEST_F(MusicPlayerTest, PlaysTheTrackOnceWithAContinuousClock) {
    constexpr unsigned kSafetyLimitMs = 60000;
    MusicPlayer player;
    const CallbackCount callbacks(player);
    ASSERT_EQ(player.initDevice(), 0);
    ASSERT_NE(player.createStream(tone.c_str()), 0u);
    const double length = player.trackSeconds();
    EXPECT_EQ(length, 3.0f);

    // Silent until the first frame: position 0, not ended.
    SDL_Delay(50);
    EXPECT_EQ(player.getPosition(), 0.0f);
    EXPECT_FALSE(player.hasEnded());

    ASSERT_EQ(player.isStarted(), 0);
    const long allocationsBefore = audiotest::allocationsOnAudioThreads();
    const long callbacksBefore = callbacks.count();
    player.startPlayback();
    EXPECT_EQ(player.playStream(), 1);
    EXPECT_EQ(player.isStarted(), 1);
    const double first = expectAtTarget(player, callbacks, callbacksBefore, 0.0f);

    double last = first;
    int rises = 0;
    int readings = 0;
    unsigned waited = 0;
    while (!player.hasEnded() && waited < kSafetyLimitMs) {
        SDL_Delay(1);
        ++waited;
        const double p = player.getPosition();
        ASSERT_GE(p, last) << "the clock went backwards";
        ASSERT_LE(p, length);
        rises += p > last;
        ++readings;
        last = p;
    }
    ASSERT_TRUE(player.hasEnded()) << "the track never ended";
    // The audio callback played the whole track without one allocation.
    EXPECT_EQ(audiotest::allocationsOnAudioThreads(), allocationsBefore);
    // Exact at the end, and it stays there.
    EXPECT_EQ(player.getPosition(), length);
    // Moved between most readings, however far apart the machine's load put
    // them: interpolated, not in steps of whole callbacks (23 ms apart).
    EXPECT_GT(rises, readings / 2) << readings << " readings";
    SDL_Delay(30);
    EXPECT_TRUE(player.hasEnded());
    EXPECT_EQ(player.getPosition(), length);
}

// SDL's dummy driver has one output device, so instances take turns.
TEST_F(MusicPlayerTest, InstancesTakeTurnsAndPlayStreamRestarts) {
    MusicPlayer a, b;
    const CallbackCount callbacks(a);
    ASSERT_EQ(a.initDevice(), 0);
    ASSERT_NE(a.createStream(tone.c_str()), 0u);
    a.startPlayback();
    a.playStream();
    double p = 0.0f;
    for (int i = 0; i < 5000 && p < 0.2f; ++i) {
        SDL_Delay(1);
        p = a.getPosition();
    }
    ASSERT_GE(p, 0.2f);
    EXPECT_EQ(b.getPosition(), 0.0f);
    EXPECT_TRUE(b.hasEnded());
    // From the start again.
    const long callbacksBefore = callbacks.count();
    EXPECT_EQ(a.playStream(), 1);
    expectAtTarget(a, callbacks, callbacksBefore, 0.0f);
    EXPECT_FALSE(a.hasEnded());
    EXPECT_EQ(a.freeAudio(), 0);
    EXPECT_TRUE(a.hasEnded());

    // After freeAudio another instance (or the same one) can open again.
    ASSERT_EQ(b.initDevice(), 0);
    ASSERT_NE(b.createStream(tone.c_str()), 0u);
    EXPECT_FALSE(b.hasEnded());
    b.freeAudio();
    ASSERT_EQ(a.initDevice(), 0);
    EXPECT_EQ(a.isStarted(), 0);
    EXPECT_TRUE(a.hasEnded());  // the old stream went with freeAudio
}

// SDL's disk driver writes what the device is given to a file: the track
// decoded as it plays must reach it sample for sample, as the whole-file
// decode has it; a replay starts again at the first sample, and a play from a
// later frame gives the decode from that frame. The driver takes each buffer
// at the pace of a real device (its default delay), so the worker has the
// ring's half second to decode ahead, as on a real device.
TEST_F(MusicPlayerTest, TheDeviceGetsTheDecodedTrackSampleForSample) {
    constexpr unsigned kSafetyLimitMs = 60000;
    constexpr std::int64_t kLaterFrame = 2 * MusicPlayer::kDeviceRate + 77;
    // A name of its own: other runs of the suite may play at the same time.
    const std::string out = platform::makeTempFile("morun_disk_audio_");
    ASSERT_FALSE(out.empty());
    AudioDriverOverride driver("disk");
    platform::setEnv("SDL_DISKAUDIOFILE", out.c_str());
    // SDL_DISKAUDIODELAY stays unset: SDL's Windows getenv hands back one
    // shared buffer, and reading the delay there would turn the file name
    // into the delay's text.
    audio::PcmTrack expected;
    ASSERT_TRUE(audio::decodeMp3File(tone.c_str(), expected));
    MusicPlayer::Underruns underruns;
    {
        MusicPlayer player;
        ASSERT_EQ(player.initDevice(), 0);
        ASSERT_NE(player.createStream(tone.c_str()), 0u);
        player.startPlayback();
        ASSERT_EQ(player.playStream(), 1);
        for (int pass = 0; pass < 3; ++pass) {
            unsigned waited = 0;
            while (!player.hasEnded() && waited < kSafetyLimitMs) {
                SDL_Delay(1);
                ++waited;
            }
            ASSERT_TRUE(player.hasEnded());
            if (pass == 0) {
                ASSERT_EQ(player.playStream(), 1);
            } else if (pass == 1) {
                ASSERT_EQ(player.playStreamFrom(kLaterFrame), 1);
            }
        }
        underruns = player.underruns();
        player.freeAudio();
    }
    platform::unsetEnv("SDL_DISKAUDIOFILE");
    const std::vector<std::uint8_t> bytes = audiotest::readBytes(out);
    std::remove(out.c_str());
    std::vector<std::int16_t> heard(bytes.size() / sizeof(std::int16_t));
    std::memcpy(heard.data(), bytes.data(), heard.size() * sizeof(std::int16_t));
    // A paused device is given silence by SDL itself, and a request starts on
    // a buffer boundary once enough is decoded, after some silence.
    const auto first = std::search(heard.begin(), heard.end(), expected.samples.begin(), expected.samples.end());
    ASSERT_NE(first, heard.end()) << "the device never got the whole decoded track; underruns: "
                                  << underruns.callbacks;
    EXPECT_EQ((first - heard.begin()) % (MusicPlayer::kBufferFrames * MusicPlayer::kDeviceChannels), 0);
    const auto afterFirst = first + static_cast<std::ptrdiff_t>(expected.samples.size());
    const auto replay = std::search(afterFirst, heard.end(), expected.samples.begin(), expected.samples.end());
    ASSERT_NE(replay, heard.end()) << "the replay did not give the whole track again";
    const auto afterReplay = replay + static_cast<std::ptrdiff_t>(expected.samples.size());
    const auto laterBegin = expected.samples.begin() + kLaterFrame * MusicPlayer::kDeviceChannels;
    const auto later = std::search(afterReplay, heard.end(), laterBegin, expected.samples.end());
    ASSERT_NE(later, heard.end()) << "the play from a later frame did not give the track from there";
    EXPECT_EQ(underruns.callbacks, 0);
}

// A play from a later frame: the clock starts there, never goes below it or
// backwards, and is exactly the track's length at the end.
TEST_F(MusicPlayerTest, APlayFromALaterFrameStartsTheClockThere) {
    constexpr unsigned kSafetyLimitMs = 60000;
    constexpr double kStart = 2.0f;
    MusicPlayer player;
    const CallbackCount callbacks(player);
    ASSERT_EQ(player.initDevice(), 0);
    ASSERT_NE(player.createStream(tone.c_str()), 0u);
    const double length = player.trackSeconds();
    player.startPlayback();
    const long callbacksBefore = callbacks.count();
    ASSERT_EQ(player.playStreamFrom(static_cast<std::int64_t>(kStart) * MusicPlayer::kDeviceRate), 1);
    double last = expectAtTarget(player, callbacks, callbacksBefore, kStart);
    unsigned waited = 0;
    while (!player.hasEnded() && waited < kSafetyLimitMs) {
        SDL_Delay(1);
        ++waited;
        const double p = player.getPosition();
        ASSERT_GE(p, last);
        ASSERT_LE(p, length);
        last = p;
    }
    ASSERT_TRUE(player.hasEnded());
    EXPECT_EQ(player.getPosition(), length);
    // Past the end: ended as soon as the silence after it is heard.
    ASSERT_EQ(player.playStreamFrom(2 * static_cast<std::int64_t>(player.trackSeconds() * MusicPlayer::kDeviceRate)), 1);
    EXPECT_EQ(player.getPosition(), length);
    for (waited = 0; !player.hasEnded() && waited < kSafetyLimitMs; ++waited) SDL_Delay(1);
    EXPECT_TRUE(player.hasEnded());
    EXPECT_EQ(player.getPosition(), length);
}

// Reads the clock as the frame step does until it reaches `until` seconds or
// the track ends: every reading is at least `floor` and the one before it.
// Returns the last reading. The safety limit only keeps a broken clock from
// hanging the suite.
double runClockUntil(MusicPlayer& player, double until, double floor) {
    constexpr unsigned kSafetyLimitMs = 60000;
    double last = player.getPosition();
    EXPECT_GE(last, floor);
    for (unsigned waited = 0; last < until && !player.hasEnded() && waited < kSafetyLimitMs; ++waited) {
        SDL_Delay(1);
        const double p = player.getPosition();
        EXPECT_GE(p, last) << "the clock went backwards";
        EXPECT_GE(p, floor) << "the clock went below the target";
        if (p < last || p < floor) return p;
        last = p;
    }
    EXPECT_TRUE(last >= until || player.hasEnded()) << "the clock never reached " << until;
    return last;
}

double seconds(std::int64_t frame) { return static_cast<double>(frame) / MusicPlayer::kDeviceRate; }

// Pause and resume on the dummy driver: a pause before the first play keeps
// the player paused through startPlayback and playStream; while paused the
// clock holds one value however long it waits; resume goes on from there;
// second pauses and resumes change nothing; a pause after the end holds the
// track's length and stays ended.
TEST_F(MusicPlayerTest, PauseHoldsTheClockAndResumeGoesOnFromThere) {
    constexpr unsigned kHoldMs = 60;  // any length: nothing may move meanwhile
    MusicPlayer player;
    const CallbackCount callbacks(player);
    EXPECT_FALSE(player.paused());
    player.pause();  // nothing open: only the flag
    EXPECT_TRUE(player.paused());
    player.resume();
    EXPECT_FALSE(player.paused());
    ASSERT_EQ(player.initDevice(), 0);
    ASSERT_NE(player.createStream(tone.c_str()), 0u);
    const double length = player.trackSeconds();

    player.pause();
    player.startPlayback();
    ASSERT_EQ(player.playStream(), 1);
    EXPECT_TRUE(player.paused());
    for (int i = 0; i < 2000 && !player.requestReady(); ++i) SDL_Delay(5);
    EXPECT_TRUE(player.requestReady());  // the worker primes while paused
    SDL_Delay(kHoldMs);
    EXPECT_EQ(player.getPosition(), 0.0f);
    EXPECT_FALSE(player.hasEnded());

    player.resume();
    EXPECT_FALSE(player.paused());
    const double before = runClockUntil(player, 0.5f, 0.0f);
    player.pause();
    player.pause();
    ASSERT_TRUE(player.paused());
    const double held = player.getPosition();
    EXPECT_GE(held, before);
    EXPECT_LT(held, length);
    // The position of a frame: the one after the last handed to the device.
    const double heldFrames = static_cast<double>(held) * MusicPlayer::kDeviceRate;
    EXPECT_NEAR(heldFrames, std::round(heldFrames), 0.05);
    SDL_Delay(kHoldMs);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(player.getPosition(), held);
    EXPECT_FALSE(player.hasEnded());

    const long callbacksBefore = callbacks.count();
    player.resume();
    player.resume();
    EXPECT_FALSE(player.paused());
    // Nothing was consumed while paused: at most the buffers handed out since.
    expectAtTarget(player, callbacks, callbacksBefore, held);
    runClockUntil(player, held + 0.3f, held);
    // Pause after the end: held at the length, still ended.
    runClockUntil(player, length + 1.0f, held);
    ASSERT_TRUE(player.hasEnded());
    player.pause();
    EXPECT_EQ(player.getPosition(), length);
    EXPECT_TRUE(player.hasEnded());
    player.resume();
    EXPECT_EQ(player.getPosition(), length);
    EXPECT_TRUE(player.hasEnded());
    EXPECT_EQ(player.freeAudio(), 0);
    EXPECT_FALSE(player.paused());
}

// Seeks on the dummy driver, playing and paused: the clock reads exactly the
// (clamped) target right after the call, then runs on from there without
// going below it or back; a seek to the end ends the track at once, and a
// seek after the end plays again.
TEST_F(MusicPlayerTest, ASeekPutsTheClockExactlyOnItsTarget) {
    MusicPlayer player;
    const CallbackCount callbacks(player);
    EXPECT_EQ(player.seekTo(0), 0);  // no device, no stream
    ASSERT_EQ(player.initDevice(), 0);
    EXPECT_EQ(player.seekTo(0), 0);
    ASSERT_NE(player.createStream(tone.c_str()), 0u);
    const std::int64_t frames = static_cast<std::int64_t>(player.trackSeconds() * MusicPlayer::kDeviceRate);
    const double length = player.trackSeconds();
    player.startPlayback();
    ASSERT_EQ(player.playStream(), 1);
    runClockUntil(player, 0.2f, 0.0f);

    struct Step {
        std::int64_t frame;  // asked for
        std::int64_t lands;  // where the clock goes
        bool paused;         // asked while paused (resumed after the check)
    };
    const Step steps[] = {
        {2 * MusicPlayer::kDeviceRate + 77, 2 * MusicPlayer::kDeviceRate + 77, false},  // forwards
        {5000, 5000, false},                                                           // back
        {-300, 0, false},                                                              // clamped to the start
        {MusicPlayer::kDeviceRate + 1, MusicPlayer::kDeviceRate + 1, true},             // while paused
        {frames - 2000, frames - 2000, true},                                          // near the end
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.frame);
        if (step.paused) player.pause();
        const long callbacksBefore = callbacks.count();
        ASSERT_EQ(player.seekTo(step.frame), 1);
        const double target = seconds(step.lands);
        if (step.paused) {
            EXPECT_EQ(player.getPosition(), target);  // held there, however long it takes
        } else {
            expectAtTarget(player, callbacks, callbacksBefore, target);
        }
        EXPECT_FALSE(player.hasEnded());
        if (step.paused) {
            EXPECT_TRUE(player.paused());
            for (int i = 0; i < 2000 && !player.requestReady(); ++i) SDL_Delay(5);
            EXPECT_TRUE(player.requestReady()) << "a seek while paused was not decoded ahead";
            EXPECT_EQ(player.getPosition(), target);
            player.resume();
        }
        EXPECT_GE(player.getPosition(), target);
        runClockUntil(player, target + 0.1f, target);
    }
    // To the end and past it: ended at once, at the length.
    for (const std::int64_t past : {frames, 10 * frames}) {
        ASSERT_EQ(player.seekTo(past), 1);
        EXPECT_TRUE(player.hasEnded());
        EXPECT_EQ(player.getPosition(), length);
    }
    // Paused, a seek past the end ends as well, and one back plays again.
    player.pause();
    ASSERT_EQ(player.seekTo(frames + 1), 1);
    EXPECT_TRUE(player.hasEnded());
    EXPECT_EQ(player.getPosition(), length);
    ASSERT_EQ(player.seekTo(MusicPlayer::kDeviceRate), 1);
    EXPECT_FALSE(player.hasEnded());
    EXPECT_EQ(player.getPosition(), 1.0f);
    player.resume();
    runClockUntil(player, 1.2f, 1.0f);
    EXPECT_FALSE(player.hasEnded());
}

std::uintmax_t diskFileSize(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

// `heard` holds only silence from `from` up to a copy of `segment`: where
// that copy starts, or -1.
std::ptrdiff_t afterSilence(const std::vector<std::int16_t>& heard, std::ptrdiff_t from,
                            std::vector<std::int16_t>::const_iterator begin,
                            std::vector<std::int16_t>::const_iterator end) {
    const auto at = std::search(heard.begin() + from, heard.end(), begin, end);
    if (at == heard.end() || !std::all_of(heard.begin() + from, at, [](std::int16_t v) { return v == 0; })) return -1;
    return at - heard.begin();
}

// SDL's disk driver at a device's pace: play, pause, seek while paused,
// resume, pause and resume again, seek back while playing, play to the end.
// The device gets exactly the whole-file decode in pieces with only silence
// between them: from the first frame to the paused position, from the seek
// target to the second pause, on from there without a frame lost or
// repeated, and from the second target to the end. Both with the track
// decoded as it plays and kept decoded.
TEST_F(MusicPlayerTest, PausesAndSeeksReachTheDeviceSampleForSample) {
    constexpr std::int64_t kRate = MusicPlayer::kDeviceRate;
    constexpr int kCh = MusicPlayer::kDeviceChannels;
    constexpr std::int64_t kTarget = 3 * kRate / 2 + 77;    // forwards, while paused
    constexpr std::int64_t kBackTarget = kRate / 4 + 13;   // backwards, while playing
    constexpr std::int64_t kMatchFrames = kRate / 20;      // a piece of unknown length is found by its start
    constexpr unsigned kSafetyLimitMs = 60000;
    constexpr std::uintmax_t kBufferBytes = MusicPlayer::kBufferFrames * kCh * sizeof(std::int16_t);
    constexpr std::uintmax_t kStdioBufferBytes = 2 * kBufferBytes;
    constexpr std::uintmax_t kHeldBytes = kStdioBufferBytes + 2 * kBufferBytes;
    const std::string out = platform::makeTempFile("morun_disk_seek_");
    ASSERT_FALSE(out.empty());
    audio::PcmTrack expected;
    ASSERT_TRUE(audio::decodeMp3File(tone.c_str(), expected));
    const auto& e = expected.samples;
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept decoded" : "decoded as it plays");
        std::int64_t paused1 = 0, paused2 = 0;
        MusicPlayer::Underruns underruns;
        {
            AudioDriverOverride driver("disk");
            platform::setEnv("SDL_DISKAUDIOFILE", out.c_str());
            MusicPlayer player;
            const CallbackCount callbacks(player);
            player.setKeepDecoded(keep);
            EXPECT_EQ(player.keepDecoded(), keep);
            // The authoring start-up's way: the kept decode made by the prefetch.
            if (keep) player.prefetch(tone.c_str());
            ASSERT_EQ(player.initDevice(), 0);
            ASSERT_NE(player.createStream(tone.c_str()), 0u);
            player.startPlayback();
            ASSERT_EQ(player.playStream(), 1);
            runClockUntil(player, 0.5f, 0.0f);
            player.pause();
            paused1 = std::llround(static_cast<double>(player.getPosition()) * kRate);
            ASSERT_EQ(player.seekTo(kTarget), 1);
            EXPECT_EQ(player.getPosition(), seconds(kTarget));
            player.resume();
            runClockUntil(player, seconds(kTarget) + 0.3f, seconds(kTarget));
            player.pause();
            paused2 = std::llround(static_cast<double>(player.getPosition()) * kRate);
            // Held until the device has been given some buffers since the
            // pause (the file grows by whole stdio buffers, so two more than
            // one of those): they must be silence.
            const std::uintmax_t sizeAtPause = diskFileSize(out);
            for (unsigned waited = 0; diskFileSize(out) < sizeAtPause + kHeldBytes && waited < kSafetyLimitMs; ++waited)
                SDL_Delay(1);
            ASSERT_GE(diskFileSize(out), sizeAtPause + kHeldBytes) << "the device stopped while paused";
            player.resume();
            runClockUntil(player, seconds(paused2) + 0.2f, seconds(paused2));
            const long callbacksBefore = callbacks.count();
            ASSERT_EQ(player.seekTo(kBackTarget), 1);
            expectAtTarget(player, callbacks, callbacksBefore, seconds(kBackTarget));
            runClockUntil(player, 100.0f, seconds(kBackTarget));
            ASSERT_TRUE(player.hasEnded());
            underruns = player.underruns();
            player.freeAudio();
            platform::unsetEnv("SDL_DISKAUDIOFILE");
        }
        const std::vector<std::uint8_t> bytes = audiotest::readBytes(out);
        std::remove(out.c_str());
        std::vector<std::int16_t> heard(bytes.size() / sizeof(std::int16_t));
        std::memcpy(heard.data(), bytes.data(), heard.size() * sizeof(std::int16_t));
        ASSERT_GT(paused1, 0);
        ASSERT_GT(paused2, kTarget);
        ASSERT_LT(paused2, expected.frameCount());

        // From the first frame to the first pause.
        std::ptrdiff_t at = afterSilence(heard, 0, e.begin(), e.begin() + paused1 * kCh);
        ASSERT_GE(at, 0) << "the track up to the pause did not reach the device";
        at += paused1 * kCh;
        // From the seek target to the second pause.
        at = afterSilence(heard, at, e.begin() + kTarget * kCh, e.begin() + paused2 * kCh);
        ASSERT_GE(at, 0) << "the track from the seek target to the second pause did not follow";
        at += (paused2 - kTarget) * kCh;
        // Silence while paused, then on from the second pause, up to where
        // the seek back cut it.
        const std::ptrdiff_t pauseEnd = at;
        at = afterSilence(heard, at, e.begin() + paused2 * kCh, e.begin() + (paused2 + kMatchFrames) * kCh);
        ASSERT_GE(at, 0) << "the track did not go on from the second pause";
        EXPECT_GE(at - pauseEnd, 2 * MusicPlayer::kBufferFrames * kCh) << "the sound went on while paused";
        std::int64_t f = paused2;
        while (f < expected.frameCount() && at + kCh <= static_cast<std::ptrdiff_t>(heard.size()) &&
               std::equal(heard.begin() + at, heard.begin() + at + kCh, e.begin() + f * kCh)) {
            at += kCh;
            ++f;
        }
        // From the second target to the end, then silence only.
        at = afterSilence(heard, at, e.begin() + kBackTarget * kCh, e.end());
        ASSERT_GE(at, 0) << "the track from the seek back to the end did not follow";
        at += static_cast<std::ptrdiff_t>(e.size()) - kBackTarget * kCh;
        EXPECT_TRUE(std::all_of(heard.begin() + at, heard.end(), [](std::int16_t v) { return v == 0; }));
        EXPECT_EQ(underruns.callbacks, 0);
    }
}

TEST_F(MusicPlayerTest, OtherRatesAndMonoKeepTheirLength) {
    MORUN_NEEDS_SAMPLES();
    struct Case {
        std::string path;
        double seconds;
    };
    const Case cases[] = {
        {testsupport::fixturePath("audio/mono22k.mp3"), 2.0},
        {testsupport::sharedPath("samples/mp3/libmp3-tag-perl_empty_10sec.mp3"), 10.2},
        {testsupport::sharedPath("samples/mp3/pygame_house_lo.mp3"), 7.27},
    };
    MusicPlayer player;
    ASSERT_EQ(player.initDevice(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_NE(player.createStream(c.path.c_str()), 0u);
        EXPECT_NEAR(player.trackSeconds(), c.seconds, 0.15);
    }
}

TEST_F(MusicPlayerTest, TheProgramHasOneStaticPlayer) {
    EXPECT_EQ(&audio::musicPlayer(), &audio::musicPlayer());
    EXPECT_TRUE(audio::musicPlayer().hasEnded());
}

}  // namespace
