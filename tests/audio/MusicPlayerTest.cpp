#include "audio/MusicPlayer.h"

#include "audio/Mp3Decoder.h"

#include "platform/System.h"
#include "support/GlTest.h"

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "AudioTestUtil.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    ASSERT_EQ(player.initDevice(), 0);
    ASSERT_NE(player.createStream(tone.c_str()), 0u);
    const float length = static_cast<float>(player.trackSeconds());
    EXPECT_EQ(length, 3.0f);

    // Silent until the first frame: position 0, not ended.
    SDL_Delay(50);
    EXPECT_EQ(player.getPosition(), 0.0f);
    EXPECT_FALSE(player.hasEnded());

    ASSERT_EQ(player.isStarted(), 0);
    const long allocationsBefore = audiotest::allocationsOnAudioThreads();
    player.startPlayback();
    EXPECT_EQ(player.playStream(), 1);
    EXPECT_EQ(player.isStarted(), 1);
    const float first = player.getPosition();
    EXPECT_GE(first, 0.0f);
    EXPECT_LT(first, 0.05f);

    float last = first;
    int rises = 0;
    unsigned waited = 0;
    while (!player.hasEnded() && waited < kSafetyLimitMs) {
        SDL_Delay(1);
        ++waited;
        const float p = player.getPosition();
        ASSERT_GE(p, last) << "the clock went backwards";
        ASSERT_LE(p, length);
        rises += p > last;
        last = p;
    }
    ASSERT_TRUE(player.hasEnded()) << "the track never ended";
    // The audio callback played the whole track without one allocation.
    EXPECT_EQ(audiotest::allocationsOnAudioThreads(), allocationsBefore);
    // Exact at the end, and it stays there.
    EXPECT_EQ(player.getPosition(), length);
    EXPECT_GT(rises, 100);  // moved in small steps, not in a few big ones
    SDL_Delay(30);
    EXPECT_TRUE(player.hasEnded());
    EXPECT_EQ(player.getPosition(), length);
}

// SDL's dummy driver has one output device, so instances take turns.
TEST_F(MusicPlayerTest, InstancesTakeTurnsAndPlayStreamRestarts) {
    MusicPlayer a, b;
    ASSERT_EQ(a.initDevice(), 0);
    ASSERT_NE(a.createStream(tone.c_str()), 0u);
    a.startPlayback();
    a.playStream();
    float p = 0.0f;
    for (int i = 0; i < 5000 && p < 0.2f; ++i) {
        SDL_Delay(1);
        p = a.getPosition();
    }
    ASSERT_GE(p, 0.2f);
    EXPECT_EQ(b.getPosition(), 0.0f);
    EXPECT_TRUE(b.hasEnded());
    // From the start again.
    EXPECT_EQ(a.playStream(), 1);
    EXPECT_LT(a.getPosition(), 0.05f);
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
    const std::string out = ::testing::TempDir() + "morun_disk_audio.raw";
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
    constexpr float kStart = 2.0f;
    MusicPlayer player;
    ASSERT_EQ(player.initDevice(), 0);
    ASSERT_NE(player.createStream(tone.c_str()), 0u);
    const float length = static_cast<float>(player.trackSeconds());
    player.startPlayback();
    ASSERT_EQ(player.playStreamFrom(static_cast<std::int64_t>(kStart) * MusicPlayer::kDeviceRate), 1);
    EXPECT_EQ(player.getPosition(), kStart);
    float last = kStart;
    unsigned waited = 0;
    while (!player.hasEnded() && waited < kSafetyLimitMs) {
        SDL_Delay(1);
        ++waited;
        const float p = player.getPosition();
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
