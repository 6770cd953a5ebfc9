/*
 * Decodes a mono MP3 fixture and converts it to several rates and channel counts, judging each
 * result by its length and measured tone. A small hand-made stereo track then covers the plain
 * copy and the refusals. The fixture's own format is asserted first, because the later
 * expectations are computed from it.
 */
#include "audio/Mp3Decoder.h"
#include "audio/PcmTrack.h"

#include "support/GlTest.h"

#include <gtest/gtest.h>

#include "AudioTestUtil.h"

namespace {

using audio::PcmTrack;

// Another rate or one channel must come out at the device format with the
// same duration and pitch: a 1 kHz tone stays 1 kHz on both sides.
TEST(PcmTrack, ConversionKeepsDurationAndPitch) {
    PcmTrack mono;
    ASSERT_TRUE(audio::decodeMp3File(testsupport::fixturePath("audio/mono22k.mp3").c_str(), mono));
    ASSERT_EQ(mono.sampleRate, 22050);
    ASSERT_EQ(mono.channels, 1);
    ASSERT_EQ(mono.frameCount(), 2 * 22050);
    EXPECT_NEAR(audiotest::toneFrequency(mono, 0, 1000, mono.frameCount() - 1000), 1000.0, 1.0);

    struct Case {
        int rate, channels;
    };
    for (const Case& c : {Case{44100, 2}, Case{48000, 2}, Case{44100, 1}, Case{8000, 2}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels");
        PcmTrack out;
        ASSERT_TRUE(audio::convertTrack(mono, c.rate, c.channels, out));
        EXPECT_EQ(out.sampleRate, c.rate);
        EXPECT_EQ(out.channels, c.channels);
        EXPECT_EQ(out.frameCount(), 2 * c.rate);  // the two seconds of the fixture
        // The margin scales with the rate, so it stays at 50 ms: 2205 frames at 44100 Hz, 400 at
        // 8000 Hz.
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_NEAR(audiotest::toneFrequency(out, ch, c.rate / 20, out.frameCount() - c.rate / 20), 1000.0, 1.0)
                << ch;
        if (c.channels == 2) {
            // Mono goes to both sides alike.
            std::int64_t differ = 0;
            // Samples are interleaved, so frame f has its two sides at 2f and 2f + 1.
            for (std::int64_t f = 0; f < out.frameCount(); ++f)
                differ += out.samples[static_cast<std::size_t>(2 * f)] != out.samples[static_cast<std::size_t>(2 * f + 1)];
            EXPECT_EQ(differ, 0);
        }
    }
}

TEST(PcmTrack, SameFormatIsCopiedAndBadFormatsRefused) {
    PcmTrack in;
    in.sampleRate = 44100;
    in.channels = 2;
    // Six samples in two channels make three frames.
    in.samples = {1, -1, 2, -2, 3, -3};
    PcmTrack out;
    ASSERT_TRUE(audio::convertTrack(in, 44100, 2, out));
    EXPECT_EQ(out.samples, in.samples);

    // out still holds the three frames copied above, so a count of zero shows that the refused
    // call emptied it.
    PcmTrack none;
    EXPECT_FALSE(audio::convertTrack(none, 44100, 2, out));
    EXPECT_EQ(out.frameCount(), 0);
    EXPECT_FALSE(audio::convertTrack(in, 0, 2, out));
    EXPECT_FALSE(audio::convertTrack(in, 44100, 0, out));
}

}  // namespace
