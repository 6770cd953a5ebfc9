// The video's frame writer: every frame reaches the stream once, in order,
// byte for byte, however far the writer runs ahead of the stream; a failed
// stream is reported, not hidden.
#include "capture/FramePipe.h"

#include "platform/System.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// A frame whose every byte tells its number and place.
std::vector<std::uint8_t> frameBytes(int k, std::size_t size) {
    std::vector<std::uint8_t> f(size);
    for (std::size_t i = 0; i < size; ++i) f[i] = static_cast<std::uint8_t>(k * 31 + i * 7 + (i >> 8));
    return f;
}

TEST(FramePipe, EveryFrameArrivesOnceInOrderUnchanged) {
    testsupport::TempFolder folder("morun_framepipe_");
    // More frames than buffers, the source buffer reused at once (as the
    // capture reuses its read-back buffer), odd sizes included.
    for (const std::size_t size : {std::size_t{1}, std::size_t{4099}, std::size_t{640 * 480 * 4}}) {
        const std::string path = folder.path("frames.raw");
        std::FILE* f = platform::openFile(path, "wb");
        ASSERT_NE(f, nullptr);
        constexpr int kFrames = 3 * static_cast<int>(app::FramePipe::kBuffers) + 2;
        std::vector<std::uint8_t> expected;
        {
            app::FramePipe pipe(f, size);
            std::vector<std::uint8_t> source(size);
            for (int k = 0; k < kFrames; ++k) {
                const std::vector<std::uint8_t> frame = frameBytes(k, size);
                if (k % 3 == 1) {
                    // Made in place, as the capture reads a frame back.
                    std::uint8_t* buffer = pipe.nextBuffer();
                    ASSERT_NE(buffer, nullptr) << k;
                    EXPECT_EQ(pipe.nextBuffer(), buffer) << "asked twice before it was submitted";
                    std::copy(frame.begin(), frame.end(), buffer);
                    ASSERT_TRUE(pipe.submit()) << k;
                } else {
                    source = frame;
                    ASSERT_TRUE(pipe.write(source.data())) << k;
                    std::fill(source.begin(), source.end(), 0);  // the caller's buffer is free again
                }
                expected.insert(expected.end(), frame.begin(), frame.end());
            }
            EXPECT_FALSE(pipe.submit()) << "nothing handed out";
            EXPECT_TRUE(pipe.finish());
            EXPECT_TRUE(pipe.finish());  // a second finish changes nothing
        }
        ASSERT_EQ(std::fclose(f), 0);
        std::ifstream in(folder.root() / "frames.raw", std::ios::binary);
        const std::vector<std::uint8_t> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(written.size(), expected.size()) << size;
        EXPECT_TRUE(written == expected) << size;
    }
}

// A converting pipe writes what the conversion makes of each frame, in the
// frames' order, the conversion seeing each frame as it was written.
TEST(FramePipe, ConvertedFramesArriveInOrder) {
    testsupport::TempFolder folder("morun_framepipe_");
    const std::string path = folder.path("converted.raw");
    std::FILE* f = platform::openFile(path, "wb");
    ASSERT_NE(f, nullptr);
    constexpr std::size_t kFrameBytes = 4096, kStreamBytes = 3;
    constexpr int kFrames = 4 * static_cast<int>(app::FramePipe::kBuffers) + 1;
    // Each frame's first byte, its last, and their sum.
    auto convert = [](const std::uint8_t* frame, std::uint8_t* out) {
        out[0] = frame[0];
        out[1] = frame[kFrameBytes - 1];
        out[2] = static_cast<std::uint8_t>(frame[0] + frame[kFrameBytes - 1]);
    };
    std::vector<std::uint8_t> expected;
    {
        app::FramePipe pipe(f, kFrameBytes, kStreamBytes, convert);
        for (int k = 0; k < kFrames; ++k) {
            std::vector<std::uint8_t> frame = frameBytes(k, kFrameBytes);
            ASSERT_TRUE(pipe.write(frame.data())) << k;
            std::uint8_t out[kStreamBytes];
            convert(frame.data(), out);
            expected.insert(expected.end(), out, out + kStreamBytes);
            std::fill(frame.begin(), frame.end(), 0);  // the caller's buffer is free again
        }
        EXPECT_TRUE(pipe.finish());
    }
    ASSERT_EQ(std::fclose(f), 0);
    std::ifstream in(folder.root() / "converted.raw", std::ios::binary);
    const std::vector<std::uint8_t> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, expected);
}

TEST(FramePipe, AStreamThatCannotBeWrittenFailsTheWritesAndTheFinish) {
    testsupport::TempFolder folder("morun_framepipe_");
    folder.write("readonly.raw", "x");
    std::FILE* f = platform::openFile(folder.path("readonly.raw"), "rb");  // writes fail
    ASSERT_NE(f, nullptr);
    {
        app::FramePipe pipe(f, 1 << 16);
        const std::vector<std::uint8_t> frame(1 << 16, 1);
        bool refused = false;
        // The failure shows on a later write once the worker met it, and on finish in any case.
        for (int k = 0; k < 100 && !refused; ++k) refused = !pipe.write(frame.data());
        EXPECT_FALSE(pipe.finish());
        EXPECT_FALSE(pipe.write(frame.data()));
        EXPECT_EQ(pipe.nextBuffer(), nullptr);
    }
    std::fclose(f);
}

}  // namespace
