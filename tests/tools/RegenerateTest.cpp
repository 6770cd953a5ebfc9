// The generator run into a temporary folder must give back data/ exactly,
// and the track must sit on the picture clock the script is written for.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include "platform/System.h"
#include "support/TempFolder.h"

#include "DataFiles.h"
#include "generator/Music.h"
#include "generator/Timing.h"

namespace fs = std::filesystem;
using datafiles::dataPath;
using datafiles::readBytes;

namespace {

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
            names.insert(entry.path().filename().string());
    return names;
}

// The encoder is deterministic on one machine; elsewhere its floating point
// may round differently, so a byte difference in the track falls back to
// comparing the decoded sound.
void expectSameTrack(const std::string& fresh, const std::string& committed) {
    if (readBytes(fresh) == readBytes(committed)) return;
    const datafiles::Pcm a = datafiles::decodeMp3(fresh), b = datafiles::decodeMp3(committed);
    ASSERT_EQ(a.samples.size(), b.samples.size());
    double diff = 0.0, signal = 1e-9;
    for (size_t i = 0; i < a.samples.size(); ++i) {
        const double d = double(a.samples[i]) - b.samples[i];
        diff += d * d;
        signal += double(b.samples[i]) * b.samples[i];
    }
    EXPECT_LT(std::sqrt(diff / signal), 0.02) << "decoded tracks differ by more than rounding";
}

// One run of the generator (it takes seconds) checked file by file.
TEST(Regenerate, GivesBackDataByteForByte) {
    const testsupport::TempFolder folder("morun_generate_test_");
    const fs::path outDir = folder.root() / "data";
    const std::string command = std::string("\"") + MORUN_GENERATOR + "\" \"" + outDir.string() + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);

    const std::set<std::string> generated = namesIn(outDir);
    EXPECT_EQ(generated, namesIn(fs::path(MORUN_SOURCE_DIR) / "data"));
    EXPECT_EQ(generated.size(), 21u) << "14 pictures, 5 ASE files, the script and the track";
    for (const std::string& name : generated) {
        if (name == "tevino.mp3")
            expectSameTrack((outDir / name).string(), dataPath(name));
        else
            EXPECT_TRUE(readBytes((outDir / name).string()) == readBytes(dataPath(name))) << name << " differs";
    }
}

// The decoded track starts exactly where the synthesised one does: no
// encoder delay shifts the music against the picture clock, so the beats of
// the script land on the beats of the sound.
TEST(TrackTiming, DecodedTrackIsAlignedWithTheSynthesisedOne) {
    const datafiles::Pcm decoded = datafiles::decodeMp3(dataPath("tevino.mp3"));
    ASSERT_EQ(decoded.rate, gen::kSampleRate);
    ASSERT_EQ(decoded.channels, 2);
    const std::vector<std::int16_t> source = gen::renderMusic();
    ASSERT_EQ(decoded.samples.size(), source.size());

    // Cross-correlate the left channel over two seconds of the first drop.
    const long first = std::lround(gen::beatPosition(16) * gen::kSampleRate);
    const long count = 2 * gen::kSampleRate;
    constexpr long kMaxLag = 1500;  // more than an MP3 encoder's delay
    long bestLag = kMaxLag + 1;
    double best = -1e300;
    for (long lag = -kMaxLag; lag <= kMaxLag; ++lag) {
        double sum = 0.0;
        for (long i = 0; i < count; i += 2) {
            const long n = first + i;
            sum += double(source[static_cast<size_t>(2 * n)]) * decoded.samples[static_cast<size_t>(2 * (n + lag))];
        }
        if (sum > best) {
            best = sum;
            bestLag = lag;
        }
    }
    EXPECT_EQ(bestLag, 0);
    const double seconds = double(decoded.samples.size() / 2) / decoded.rate;
    EXPECT_GT(seconds, 199.0);
    EXPECT_LT(seconds, 202.0);
}

}  // namespace
