#include "app/Options.h"

#include <gtest/gtest.h>

#include <vector>

using app::Options;
using app::ParseResult;

namespace {

ParseResult parse(std::vector<const char*> args, Options& options) {
    args.insert(args.begin(), "morun");
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const ParseResult result = app::parseOptions(static_cast<int>(args.size()), args.data(), options);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return result;
}

}  // namespace

TEST(Options, NoOptionsGiveTheDesignedBehaviour) {
    Options o;
    EXPECT_EQ(parse({}, o), ParseResult::Run);
    EXPECT_EQ(o.dataDir, "data");
    EXPECT_FALSE(o.windowed);
    EXPECT_TRUE(o.vsync);
    EXPECT_FALSE(o.verbose);
    EXPECT_FALSE(o.capturing());
}

TEST(Options, KnownOptionsAreTaken) {
    Options o;
    ASSERT_EQ(parse({"--data", "prod", "--windowed", "--no-vsync", "--verbose"}, o), ParseResult::Run);
    EXPECT_EQ(o.dataDir, "prod");
    EXPECT_TRUE(o.windowed);
    EXPECT_FALSE(o.vsync);
    EXPECT_TRUE(o.verbose);

    Options c;
    ASSERT_EQ(parse({"--capture", "out", "--fps", "30", "--start", "1.5", "--end", "9", "--every", "4"}, c),
              ParseResult::Run);
    EXPECT_EQ(c.captureDir, "out");
    EXPECT_EQ(c.fps, 30);
    EXPECT_EQ(c.start, 1.5);
    EXPECT_TRUE(c.hasEnd);
    EXPECT_EQ(c.end, 9.0);
    EXPECT_EQ(c.every, 4);
    EXPECT_TRUE(c.capturing());
}

TEST(Options, HelpAndVersionExitZeroAndBadInputExitsWithUsage) {
    struct Case {
        std::vector<const char*> args;
        ParseResult expected;
    };
    const Case cases[] = {
        {{"--help"}, ParseResult::ExitOk},
        {{"--version"}, ParseResult::ExitOk},
        {{"--windowed", "--help"}, ParseResult::ExitOk},
        {{"--bogus"}, ParseResult::ExitUsage},
        {{"-w"}, ParseResult::ExitUsage},
        {{"--data"}, ParseResult::ExitUsage},
        {{"--data", ""}, ParseResult::ExitUsage},
        {{"--capture", "x", "--fps", "0"}, ParseResult::ExitUsage},
        {{"--capture", "x", "--fps", "sixty"}, ParseResult::ExitUsage},
        {{"--capture", "x", "--fps", "60fps"}, ParseResult::ExitUsage},
        {{"--capture", "x", "--start", "nan"}, ParseResult::ExitUsage},
        {{"--capture", "x", "--every", "-2"}, ParseResult::ExitUsage},
        {{"--start", "3"}, ParseResult::ExitUsage},  // only with a capture mode
    };
    for (const Case& c : cases) {
        Options o;
        EXPECT_EQ(parse(c.args, o), c.expected) << c.args.front() << " " << c.args.size();
    }
}

TEST(Options, CheckTakesAnOptionalFolder) {
    struct Case {
        std::vector<const char*> args;
        ParseResult result;
        const char* checkDir;
        const char* dataDir;
    };
    const Case cases[] = {
        {{"--check"}, ParseResult::Run, "", "data"},
        {{"--check", "prod"}, ParseResult::Run, "prod", "data"},
        {{"--check", "--data", "prod"}, ParseResult::Run, "", "prod"},
        {{"--data", "prod", "--check", "other"}, ParseResult::Run, "other", "prod"},
        {{"--check", "--capture", "out"}, ParseResult::ExitUsage, "", "data"},
    };
    for (const Case& c : cases) {
        Options o;
        EXPECT_EQ(parse(c.args, o), c.result) << c.args.size();
        if (c.result != ParseResult::Run) continue;
        EXPECT_TRUE(o.check);
        EXPECT_EQ(o.checkDir, c.checkDir);
        EXPECT_EQ(o.dataDir, c.dataDir);
    }
}
