#include "audio/Mp3Decoder.h"

#include "support/GlTest.h"

#include <gtest/gtest.h>

#include "AudioTestUtil.h"

#include <random>

namespace {

using audio::PcmTrack;
using audiotest::readBytes;

// tone3s.mp3 was encoded from exactly 3 s at 44100 Hz with the tone's onset
// at sample 44100 (see tests/fixtures/audio/README.txt).
constexpr std::int64_t kToneFrames = 3 * 44100;
constexpr std::int64_t kToneOnsetFrame = 44100;
constexpr int kHalfAmplitude = 32767 / 4;  // half of the tone's peak

std::vector<std::uint8_t> toneBytes() { return readBytes(testsupport::fixturePath("audio/tone3s.mp3")); }

std::vector<std::uint8_t> randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
}

std::vector<std::uint8_t> firstBytes(const std::vector<std::uint8_t>& bytes, std::size_t n) {
    return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, bytes.size())));
}

std::vector<std::uint8_t> tagClaimingTooMuch() {
    std::vector<std::uint8_t> bytes = {'I', 'D', '3', 4, 0, 0, 0x7f, 0x7f, 0x7f, 0x7f};
    const auto tone = toneBytes();
    bytes.insert(bytes.end(), tone.begin(), tone.end());
    return bytes;
}

TEST(Mp3Decoder, GaplessDecodeStartsAtTheFirstEncodedSample) {
    struct Case {
        const char* file;
        int rate, channels;
        std::int64_t frames;       // exactly what the encoder was given
        std::int64_t onsetFrame;   // where the tone starts
    };
    const Case cases[] = {
        {"audio/tone3s.mp3", 44100, 2, kToneFrames, kToneOnsetFrame},
        {"audio/mono22k.mp3", 22050, 1, 2 * 22050, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        PcmTrack t;
        const auto bytes = readBytes(testsupport::fixturePath(c.file));
        ASSERT_FALSE(bytes.empty());
        ASSERT_TRUE(audio::decodeMp3(bytes.data(), bytes.size(), t));
        EXPECT_EQ(t.sampleRate, c.rate);
        EXPECT_EQ(t.channels, c.channels);
        // Encoder delay and padding trimmed: exactly the encoded length...
        EXPECT_EQ(t.frameCount(), c.frames);
        // ...and the onset where it was encoded (an untrimmed delay would
        // move it by more than 1000 frames).
        for (int channel = 0; channel < c.channels; ++channel) {
            const std::int64_t onset = audiotest::firstFrameAbove(t, channel, kHalfAmplitude);
            EXPECT_NEAR(static_cast<double>(onset), static_cast<double>(c.onsetFrame), 32.0) << channel;
        }
        EXPECT_NEAR(audiotest::toneFrequency(t, 0, c.frames - c.rate, c.frames - 100), 1000.0, 1.0);
    }
}

TEST(Mp3Decoder, RealFilesKeepTheirRateChannelsAndLength) {
    MORUN_NEEDS_SAMPLES();
    struct Case {
        const char* file;
        int rate, channels;
        double seconds;  // length of the audio, without the encoder's delay
    };
    const Case cases[] = {
        {"samples/mp3/libmp3-tag-perl_empty_10sec.mp3", 8000, 1, 10.2},  // MPEG-2.5, CRC, ID3v1
        {"samples/mp3/pygame_house_lo.mp3", 11025, 1, 7.27},              // MPEG-2.5 mono
        {"samples/mp3/taglib-go_BeatThee_44k_stereo.mp3", 44100, 2, 191.55},  // large ID3v2 cover
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        PcmTrack t;
        std::string error;
        ASSERT_TRUE(audio::decodeMp3File(testsupport::sharedPath(c.file).c_str(), t, &error)) << error;
        EXPECT_EQ(t.sampleRate, c.rate);
        EXPECT_EQ(t.channels, c.channels);
        EXPECT_NEAR(t.lengthSeconds(), c.seconds, 0.15);
    }
}

TEST(Mp3Decoder, RefusesWhatIsNotMp3) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const std::string text = "<script><scene type=\"SceneTest\"/></script>\n";
    const Case cases[] = {
        {"empty", {}},
        {"one byte", {0xFF}},
        {"text", std::vector<std::uint8_t>(text.begin(), text.end())},
        {"zeros", std::vector<std::uint8_t>(64 * 1024, 0)},
        {"random", randomBytes(64 * 1024, 7)},
        {"only the first 200 bytes", firstBytes(toneBytes(), 200)},
        // An ID3v2 tag whose size (syncsafe 0x7f7f7f7f, about 256 MB) runs
        // past the end of the file swallows the audio behind it.
        {"tag claiming more than the file", tagClaimingTooMuch()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PcmTrack t;
        t.sampleRate = 1;  // must be cleared
        std::string error;
        EXPECT_FALSE(audio::decodeMp3(c.bytes.data(), c.bytes.size(), t, &error));
        EXPECT_EQ(t.frameCount(), 0);
        EXPECT_EQ(t.sampleRate, 0);
        EXPECT_FALSE(error.empty());
    }
}

TEST(Mp3Decoder, MissingFileAndAbsurdSizesAreRefused) {
    PcmTrack t;
    std::string error;
    EXPECT_FALSE(audio::decodeMp3File(testsupport::fixturePath("audio/no-such.mp3").c_str(), t, &error));
    EXPECT_FALSE(audio::decodeMp3File(nullptr, t));

    // A file above the size limit is refused before decoding.
    std::vector<std::uint8_t> huge(audio::kMaxMp3FileBytes + 1, 0);
    const auto tone = toneBytes();
    std::copy(tone.begin(), tone.end(), huge.begin());
    EXPECT_FALSE(audio::decodeMp3(huge.data(), huge.size(), t, &error));
    EXPECT_EQ(error, "file too large");
    const std::string path = audiotest::writeTemp("huge.mp3", huge);
    EXPECT_FALSE(audio::decodeMp3File(path.c_str(), t, &error));
    std::remove(path.c_str());

    // A track longer than the limit is refused, not cut.
    EXPECT_FALSE(audio::decodeMp3(tone.data(), tone.size(), t, &error, 2.5));
    EXPECT_EQ(t.frameCount(), 0);
    EXPECT_TRUE(audio::decodeMp3(tone.data(), tone.size(), t, &error, 3.5));
}

TEST(Mp3Decoder, TruncatedFilePlaysWhatItHolds) {
    const auto tone = toneBytes();
    for (double fraction : {0.3, 0.6, 0.95}) {
        SCOPED_TRACE(fraction);
        const auto cut = static_cast<std::size_t>(static_cast<double>(tone.size()) * fraction);
        const std::vector<std::uint8_t> bytes(tone.begin(), tone.begin() + static_cast<std::ptrdiff_t>(cut));
        PcmTrack t;
        ASSERT_TRUE(audio::decodeMp3(bytes.data(), bytes.size(), t));
        // Constant bit rate: the length follows the bytes kept.
        EXPECT_NEAR(t.lengthSeconds(), 3.0 * fraction, 0.1);
    }
}

TEST(Mp3Decoder, GarbageInTheMiddleIsSkipped) {
    const auto tone = toneBytes();
    struct Case {
        const char* name;
        std::vector<std::uint8_t> garbage;
    };
    const Case cases[] = {
        {"random 4 KiB", randomBytes(4096, 3)},
        {"zeros 20 KiB", std::vector<std::uint8_t>(20000, 0)},
        {"random 40 KiB", randomBytes(40000, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes(tone.begin(), tone.begin() + static_cast<std::ptrdiff_t>(tone.size() / 2));
        bytes.insert(bytes.end(), c.garbage.begin(), c.garbage.end());
        bytes.insert(bytes.end(), tone.begin() + static_cast<std::ptrdiff_t>(tone.size() / 2), tone.end());
        PcmTrack t;
        ASSERT_TRUE(audio::decodeMp3(bytes.data(), bytes.size(), t));
        // Decoding goes on after the garbage: nearly the whole track (a few
        // frames around the damage may be lost), and the tone is still there
        // in the last second.
        EXPECT_GT(t.lengthSeconds(), 2.9);
        EXPECT_LT(t.lengthSeconds(), 3.2);
        EXPECT_NEAR(audiotest::toneFrequency(t, 0, t.frameCount() - 40000, t.frameCount() - 2000), 1000.0, 2.0);
    }
}

TEST(Mp3Decoder, DamagedBytesNeverCrashOrGrowTheTrack) {
    // Random bytes overwritten all over the fixture: decoding must stay
    // inside the file's length (damaged frames are dropped, not invented).
    const auto tone = toneBytes();
    std::mt19937 rng(11);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        auto bytes = tone;
        const int damage = 1 + round * 5;
        for (int i = 0; i < damage; ++i)
            bytes[rng() % bytes.size()] = static_cast<std::uint8_t>(rng());
        PcmTrack t;
        if (audio::decodeMp3(bytes.data(), bytes.size(), t)) {
            EXPECT_GT(t.sampleRate, 0);
            EXPECT_LE(t.lengthSeconds(), 3.2);
        } else {
            EXPECT_EQ(t.frameCount(), 0);
        }
    }
}

// The player plays a track in the device format straight from a stream; the
// stream must hand out exactly the samples of the whole-file decode, whatever
// the block sizes asked for, and again after a rewind. measureMp3 must agree
// on the length. Clean, damaged and glued-together inputs.
TEST(Mp3Stream, GivesTheWholeFileDecodeInAnyBlockSizeAndAgain) {
    const auto tone = toneBytes();
    const auto mono = readBytes(testsupport::fixturePath("audio/mono22k.mp3"));
    std::vector<std::uint8_t> garbled(tone.begin(), tone.begin() + static_cast<std::ptrdiff_t>(tone.size() / 2));
    const auto noise = randomBytes(20000, 9);
    garbled.insert(garbled.end(), noise.begin(), noise.end());
    garbled.insert(garbled.end(), tone.begin() + static_cast<std::ptrdiff_t>(tone.size() / 2), tone.end());
    std::vector<std::uint8_t> glued = tone;  // a second file of another format behind the first
    glued.insert(glued.end(), mono.begin(), mono.end());
    glued.insert(glued.end(), tone.begin(), tone.end());
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {{"tone", tone}, {"mono 22 kHz", mono}, {"garbage inside", garbled}, {"glued", glued}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PcmTrack whole;
        ASSERT_TRUE(audio::decodeMp3(c.bytes.data(), c.bytes.size(), whole));
        audio::Mp3Info info;
        ASSERT_TRUE(audio::measureMp3(c.bytes.data(), c.bytes.size(), info));
        EXPECT_EQ(info.frames, whole.frameCount());
        EXPECT_EQ(info.sampleRate, whole.sampleRate);
        EXPECT_EQ(info.channels, whole.channels);

        audio::Mp3Stream stream;
        ASSERT_TRUE(stream.open(c.bytes.data(), c.bytes.size()));
        for (std::int64_t block : {std::int64_t{1024}, std::int64_t{1}, std::int64_t{777}, std::int64_t{100000}}) {
            SCOPED_TRACE(block);
            std::vector<std::int16_t> got;
            std::vector<std::int16_t> buffer(static_cast<std::size_t>(block * whole.channels));
            for (;;) {
                const std::int64_t n = stream.read(buffer.data(), block);
                got.insert(got.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n * whole.channels));
                if (n < block) break;
            }
            EXPECT_EQ(stream.read(buffer.data(), block), 0) << "the end stays the end";
            EXPECT_TRUE(got == whole.samples) << got.size() << " samples against " << whole.samples.size();
            ASSERT_TRUE(stream.rewind());
        }
    }
}

TEST(Mp3Stream, RefusesWhatTheWholeFileDecodeRefuses) {
    const auto tone = toneBytes();
    const std::vector<std::uint8_t> zeros(64 * 1024, 0);
    const auto random = randomBytes(64 * 1024, 7);
    for (const auto* bytes : {&zeros, &random}) {
        audio::Mp3Stream stream;
        std::string error;
        EXPECT_FALSE(stream.open(bytes->data(), bytes->size(), &error));
        EXPECT_FALSE(error.empty());
        std::int16_t sample[2];
        EXPECT_EQ(stream.read(sample, 1), 0);
        EXPECT_FALSE(stream.rewind());
        audio::Mp3Info info;
        EXPECT_FALSE(audio::measureMp3(bytes->data(), bytes->size(), info));
        EXPECT_EQ(info.frames, 0);
    }
    audio::Mp3Info info;
    std::string error;
    EXPECT_FALSE(audio::measureMp3(tone.data(), tone.size(), info, &error, 2.5));
    EXPECT_EQ(error, "track longer than the longest accepted");
    EXPECT_TRUE(audio::measureMp3(tone.data(), tone.size(), info, &error, 3.5));
    EXPECT_EQ(info.frames, kToneFrames);
}

}  // namespace

namespace {

// The envelope of the tone: silence for its first second, the tone (peak
// about half scale) after its onset; each bucket the peak of the whole
// decode's samples in that hundredth of a second.
TEST(Mp3LoudnessEnvelope, IsThePeakOfEachBucketOfTheWholeDecode) {
    const std::string path = testsupport::fixturePath("audio/tone3s.mp3");
    std::vector<float> envelope;
    ASSERT_TRUE(audio::mp3LoudnessEnvelope(path.c_str(), 100, envelope));
    PcmTrack whole;
    ASSERT_TRUE(audio::decodeMp3File(path.c_str(), whole));
    constexpr std::int64_t kPerBucket = 441;
    ASSERT_EQ(static_cast<std::int64_t>(envelope.size()), (whole.frameCount() + kPerBucket - 1) / kPerBucket);
    for (std::size_t b = 0; b < envelope.size(); ++b) {
        int peak = 0;
        const std::size_t from = b * kPerBucket * 2, to = std::min(whole.samples.size(), (b + 1) * kPerBucket * 2);
        for (std::size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(static_cast<int>(whole.samples[i])));
        ASSERT_FLOAT_EQ(envelope[b], peak / 32768.0f) << b;
    }
    EXPECT_LT(envelope[50], 0.01f);
    EXPECT_GT(envelope[200], kHalfAmplitude / 32768.0f);

    std::string error;
    EXPECT_FALSE(audio::mp3LoudnessEnvelope(testsupport::fixturePath("audio/no-such.mp3").c_str(), 100, envelope, &error));
    EXPECT_TRUE(envelope.empty());
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(audio::mp3LoudnessEnvelope(path.c_str(), 0, envelope));
}

}  // namespace
