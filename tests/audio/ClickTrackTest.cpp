#include "audio/ClickTrack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace {
// The first frame from `from` whose sample is above 30 % of full scale (-1: none).
std::int64_t nextOnset(const audio::PcmTrack& track, std::int64_t from) {
    for (std::int64_t i = from; i < track.frameCount(); ++i) {
        if (std::abs(track.samples[static_cast<std::size_t>(i) * 2]) > 0.3 * 32767) return i;
    }
    return -1;
}
}  // namespace

// Each click's onset is its beat's exact frame, loud from its first sample,
// both channels alike, silence between; the track ends a whole beat after
// the last click.
TEST(ClickTrack, EachClickStartsOnItsBeatsFrame) {
    const audio::PcmTrack track = audio::makeClickTrack(120.0, 8, 44100);
    ASSERT_EQ(track.channels, 2);
    ASSERT_EQ(track.sampleRate, 44100);
    EXPECT_EQ(track.frameCount(), 8 * 22050);
    std::int64_t at = 0;
    for (int k = 0; k < 8; ++k) {
        const std::int64_t onset = nextOnset(track, at);
        EXPECT_EQ(onset, k * 22050) << k;
        at = onset + 22050 / 2;  // past this click
        EXPECT_EQ(nextOnset(track, onset + 1000), k < 7 ? (k + 1) * 22050 : -1) << "silence after click " << k;
    }
    for (std::size_t i = 0; i < track.samples.size(); i += 2) ASSERT_EQ(track.samples[i], track.samples[i + 1]) << i;
    // A beat that is not a whole number of frames rounds each onset on its own.
    const audio::PcmTrack odd = audio::makeClickTrack(137.0, 3, 44100);
    EXPECT_EQ(nextOnset(odd, 1000), 19314);  // 44100 * 60 / 137 = 19313.87
    EXPECT_EQ(nextOnset(odd, 20000), 38628);
}

TEST(ClickTrack, ABadTempoCountOrRateGivesNoTrack) {
    EXPECT_EQ(audio::makeClickTrack(0.0, 4, 44100).frameCount(), 0);
    EXPECT_EQ(audio::makeClickTrack(-120.0, 4, 44100).frameCount(), 0);
    EXPECT_EQ(audio::makeClickTrack(120.0, 0, 44100).frameCount(), 0);
    EXPECT_EQ(audio::makeClickTrack(120.0, 4, 0).frameCount(), 0);
    EXPECT_EQ(audio::makeClickTrack(120.0, 1 << 30, 44100).frameCount(), 0);  // no unbounded allocation
}
