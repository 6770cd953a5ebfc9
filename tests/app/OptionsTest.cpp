/*
 * Feeds made-up command lines to app::parseOptions and checks up to three results: the
 * ParseResult, the fields left in the Options object, and the text written to stderr. Where only
 * the first two count, a test goes through parse, which swallows the printed text. Where the
 * wording counts, it uses firstErrorLine or captures stderr itself, since a stream can have only
 * one capture open at a time. Several tests walk a table of argument lists, and a refused row is
 * not checked for its fields. The remaining tests read app::usageText, one of them against the
 * README in the source tree.
 */
#include "app/Options.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using app::Options;
using app::ParseResult;

namespace {

// Takes the arguments by value, so adding the program's name leaves the caller's table row as it
// was. The result is returned and the settings land in `options`, which the caller owns and may
// pass in again.
ParseResult parse(std::vector<const char*> args, Options& options) {
    // An argv starts with the program's name: {"--loop"} is passed on as {"morun", "--loop"} with
    // a count of 2.
    args.insert(args.begin(), "morun");
    // GoogleTest aborts when a second capture of the same stream is started, so parse must not be
    // called while a test holds its own stderr capture.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const ParseResult result = app::parseOptions(static_cast<int>(args.size()), args.data(), options);
    // Fetching the text is also what ends a capture and gives the stream back; both calls are
    // needed even though their results are dropped.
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
    EXPECT_FALSE(o.modeSwitch);  // fullscreen at the desktop's own resolution
    EXPECT_FALSE(o.lowRes);
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.height, 480);
    EXPECT_TRUE(o.vsync);
    EXPECT_FALSE(o.verbose);
    EXPECT_FALSE(o.capturing());
    EXPECT_EQ(o.motion, timeline::MotionMode::Grid);
}

TEST(Options, KnownOptionsAreTaken) {
    Options o;
    ASSERT_EQ(parse({"--data", "prod", "--windowed", "--no-vsync", "--verbose"}, o), ParseResult::Run);
    EXPECT_EQ(o.dataDir, "prod");
    EXPECT_TRUE(o.windowed);
    EXPECT_FALSE(o.vsync);
    EXPECT_TRUE(o.verbose);

    // A fresh object, so nothing set by the live options above can leak into the capture checks.
    Options c;
    ASSERT_EQ(parse({"--capture", "out", "--fps", "30", "--start", "1.5", "--end", "9", "--every", "4"}, c),
              ParseResult::Run);
    EXPECT_EQ(c.captureDir, "out");
    EXPECT_EQ(c.fps, 30);
    // 1.5 and 9 have exact binary forms, so comparing with == holds here; a value such as 0.1
    // would depend on how the text is converted.
    EXPECT_EQ(c.start, 1.5);
    EXPECT_TRUE(c.hasEnd);
    EXPECT_EQ(c.end, 9.0);
    EXPECT_EQ(c.every, 4);
    EXPECT_TRUE(c.capturing());

    Options motion;
    ASSERT_EQ(parse({"--motion", "frames"}, motion), ParseResult::Run);
    EXPECT_EQ(motion.motion, timeline::MotionMode::Frames);
    // The object still holds Frames from the parse before, so Grid has to replace it here.
    ASSERT_EQ(parse({"--motion", "grid"}, motion), ParseResult::Run);
    EXPECT_EQ(motion.motion, timeline::MotionMode::Grid);

    Options m;
    ASSERT_EQ(parse({"--mode-switch", "--low-res"}, m), ParseResult::Run);
    EXPECT_TRUE(m.modeSwitch);
    EXPECT_TRUE(m.lowRes);
}

// --size takes a positive WxH for the capture modes only; a video needs even
// sides (its encoder's colour format halves them).
TEST(Options, SizeIsAPositiveWidthByHeightForTheCaptureModes) {
    struct Good {
        std::vector<const char*> args;
        int width, height;
    };
    // The rows take in a capital X as the separator and 1x1 as the smallest size. The size text
    // has to stay the fourth argument, because the failure messages print g.args[3].
    for (const Good& g : {Good{{"--capture", "x", "--size", "1920x1080"}, 1920, 1080},
                          Good{{"--capture", "x", "--size", "2880X2160"}, 2880, 2160},
                          Good{{"--capture", "x", "--size", "1x1"}, 1, 1},
                          Good{{"--video", "v.mp4", "--size", "1280x960"}, 1280, 960}}) {
        Options o;
        ASSERT_EQ(parse(g.args, o), ParseResult::Run) << g.args[3];
        EXPECT_EQ(o.width, g.width) << g.args[3];
        EXPECT_EQ(o.height, g.height) << g.args[3];
    }
    // Each text breaks the form in one way: a side missing, zero or signed, a wrong separator,
    // something left over at the end, a space at either end, an exponent or a fraction.
    // 99999999999 is a number, but beyond a 32-bit int, whose largest value is 2147483647.
    for (const char* bad : {"", "1920", "1920x", "x1080", "0x480", "640x0", "-640x480", "640x-480", "640*480",
                            "640x480x2", " 640x480", "640x480 ", "1e3x480", "99999999999x480", "640x480.5"}) {
        Options o;
        EXPECT_EQ(parse({"--capture", "x", "--size", bad}, o), ParseResult::ExitUsage) << "'" << bad << "'";
    }
    Options o;
    EXPECT_EQ(parse({"--size", "1920x1080"}, o), ParseResult::ExitUsage);  // only with a capture mode
    EXPECT_EQ(parse({"--capture", "x", "--size"}, o), ParseResult::ExitUsage);
    // 1921 is odd, so an .mp4 refuses it. The rule hangs on the format: the rates test further
    // down accepts 641x481 for an .mkv.
    EXPECT_EQ(parse({"--video", "v.mp4", "--size", "1921x1080"}, o), ParseResult::ExitUsage);
    // Still images have no such limit, so both sides may be odd here.
    Options odd;
    EXPECT_EQ(parse({"--capture", "x", "--size", "1921x1081"}, odd), ParseResult::Run);
}

TEST(Options, BadSizeIsReportedOnOneLine) {
    const char* args[] = {"morun", "--capture", "x", "--size", "wide"};
    Options o;
    testing::internal::CaptureStderr();
    // Calls the parser directly because parse would throw the message away; 5 is the number of
    // entries in `args`, the program's name included.
    EXPECT_EQ(app::parseOptions(5, args, o), ParseResult::ExitUsage);
    const std::string err = testing::internal::GetCapturedStderr();
    // The first newline has to be the last character, which means exactly one line. Empty text
    // would also pass, since npos equals 0 - 1 in size_t, so the search for the bad value below is
    // needed as well.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_NE(err.find("wide"), std::string::npos) << err;
}

TEST(Options, HelpAndVersionExitZeroAndBadInputExitsWithUsage) {
    struct Case {
        std::vector<const char*> args;
        ParseResult expected;
    };
    // Help still wins after another valid option. Numbers must be used up to their last character,
    // so "60fps" fails, and "nan" is refused although the C library's number parsers accept it.
    // "--data" fails both with no value and with an empty one.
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
    // The word after --check is its folder unless it is another option: in "--check --data prod"
    // the folder stays empty and prod goes to --data. The two folders are kept apart, as the
    // fourth row shows with other and prod.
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
        // After a refusal the fields are not compared, so the folder texts in the last row are
        // only placeholders.
        if (c.result != ParseResult::Run) continue;
        EXPECT_TRUE(o.check);
        EXPECT_EQ(o.checkDir, c.checkDir);
        EXPECT_EQ(o.dataDir, c.dataDir);
    }
}

// --dev is a live-run mode: with or without --windowed, never with the
// headless modes or the checker.
TEST(Options, DevIsTheLiveRunsAuthoringMode) {
    struct Case {
        std::vector<const char*> args;
        ParseResult expected;
        bool windowed;
    };
    // The refused pairs come in both orders, --dev first and --dev last, so the check cannot
    // depend on which option is read first.
    const Case cases[] = {
        {{"--dev"}, ParseResult::Run, false},
        {{"--windowed", "--dev"}, ParseResult::Run, true},
        {{"--dev", "--capture", "x"}, ParseResult::ExitUsage, false},
        {{"--video", "v.mp4", "--dev"}, ParseResult::ExitUsage, false},
        {{"--dev", "--check"}, ParseResult::ExitUsage, false},
    };
    for (const Case& c : cases) {
        Options o;
        EXPECT_EQ(parse(c.args, o), c.expected) << c.args.front() << " " << c.args.size();
        if (c.expected != ParseResult::Run) continue;
        EXPECT_TRUE(o.dev);
        EXPECT_EQ(o.windowed, c.windowed);
    }
    EXPECT_NE(std::string(app::usageText()).find("--dev"), std::string::npos);
}

namespace {
// The first line parseOptions writes to stderr for `args`.
std::string firstErrorLine(std::vector<const char*> args) {
    args.insert(args.begin(), "morun");
    Options o;
    testing::internal::CaptureStderr();
    // The result is ignored here; a test that also needs it parses the same arguments a second
    // time through parse.
    app::parseOptions(static_cast<int>(args.size()), args.data(), o);
    const std::string err = testing::internal::GetCapturedStderr();
    // Without a newline, find gives npos and substr returns the whole text, so a run that prints
    // nothing yields an empty string.
    return err.substr(0, err.find('\n'));
}
}  // namespace

// Options a video would silently ignore are refused in one line with the usage.
TEST(Options, AVideoRefusesWhatItWouldIgnore) {
    struct Case {
        std::vector<const char*> args;
        const char* line;
    };
    // --every is refused before or after --video, and also with a step of 1: its presence counts,
    // not its value.
    const Case cases[] = {
        {{"--video", "v.mp4", "--every", "10"}, "morun: cannot be combined with --video (a video has every frame): --every"},
        {{"--every", "1", "--video", "v.mp4"}, "morun: cannot be combined with --video (a video has every frame): --every"},
        {{"--capture", "a", "--video", "b.mp4"}, "morun: cannot be combined with --video: --capture"},
    };
    for (const Case& c : cases) {
        Options o;
        EXPECT_EQ(parse(c.args, o), ParseResult::ExitUsage) << c.line;
        EXPECT_EQ(firstErrorLine(c.args), c.line);
    }
    // The same --every is fine with --capture, which shows that the refusal belongs to the video
    // and not to the option.
    Options frames;
    EXPECT_EQ(parse({"--capture", "a", "--every", "10"}, frames), ParseResult::Run);
}

// An option given last without its value names that option and what it needs.
TEST(Options, AMissingValueNamesItsOption) {
    struct Case {
        std::vector<const char*> args;
        const char* line;
    };
    // Two rows do have a value, but a bad one, and get a "bad ..." line in place of "needs ...".
    // "Grid" fails because mode names are matched by case, unlike the x in a size.
    const Case cases[] = {
        {{"--capture", "x", "--start"}, "morun: --start needs a time in seconds"},
        {{"--capture", "x", "--end"}, "morun: --end needs a time in seconds"},
        {{"--capture", "x", "--every"}, "morun: --every needs a frame step"},
        {{"--capture", "x", "--fps"}, "morun: --fps needs a frame rate"},
        {{"--capture", "x", "--size"}, "morun: --size needs a size WxH"},
        {{"--capture"}, "morun: --capture needs a folder"},
        {{"--video"}, "morun: --video needs a file name"},
        {{"--data"}, "morun: --data needs a folder"},
        {{"--capture", "x", "--start", "soon"}, "morun: bad start time: soon"},
        {{"--motion"}, "morun: --motion needs a mode (grid or frames)"},
        {{"--motion", "Grid"}, "morun: bad motion mode: Grid"},
    };
    for (const Case& c : cases) EXPECT_EQ(firstErrorLine(c.args), c.line);
}

// The usage fits an 80-column terminal and says how to quit.
TEST(Options, UsageFitsEightyColumnsAndSaysHowToQuit) {
    const std::string usage = app::usageText();
    std::size_t begin = 0;
    // `end` is set in the loop's condition, and end - begin is the line's length without its
    // newline, so a line of exactly 80 characters passes.
    for (std::size_t end; (end = usage.find('\n', begin)) != std::string::npos; begin = end + 1) {
        EXPECT_LE(end - begin, 80u) << usage.substr(begin, end - begin);
    }
    EXPECT_NE(usage.find("Escape quits"), std::string::npos);
    for (const char* option : {"--overwrite", "--debug-output", "--verbose"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

TEST(Options, OverwriteAndDebugOutput) {
    Options o;
    ASSERT_EQ(parse({"--capture", "x", "--overwrite", "--debug-output"}, o), ParseResult::Run);
    EXPECT_TRUE(o.overwrite);
    EXPECT_TRUE(o.debugOutput);
    // --debug-output must not switch on --verbose as a side effect.
    EXPECT_FALSE(o.verbose);
    Options live;
    EXPECT_EQ(parse({"--overwrite"}, live), ParseResult::ExitUsage);  // only with a capture mode
}

namespace {
// The option names (each "--name") in a text.
std::set<std::string> optionNames(const std::string& text) {
    std::set<std::string> names;
    for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
        // A name runs on through lower-case letters and hyphens, so --no-vsync stays whole and a
        // space or backquote ends it. The cast matters because islower is undefined for negative
        // values, which bytes above 127 can be where char is signed.
        std::size_t end = at + 2;
        while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) || text[end] == '-')) ++end;
        if (end > at + 2) names.insert(text.substr(at, end - at));
        // Makes up for the + 2 in the loop's step, so the search goes on right at `end`. For
        // "--fps N" at 0, end is 5, `at` becomes 3 and the next search starts at 5. A bare "--"
        // adds no name but still moves the search on by 2.
        at = end - 2;
    }
    return names;
}
}  // namespace

// The README's options table lists exactly the options the usage lists: a
// new option, or one renamed, shows in both or the test names it.
TEST(Options, TheReadmesTableListsTheUsagesOptions) {
    std::set<std::string> usageNames;
    const std::string usage = app::usageText();
    std::size_t begin = 0;
    for (std::size_t end; (end = usage.find('\n', begin)) != std::string::npos; begin = end + 1) {
        const std::string line = usage.substr(begin, end - begin);
        // Only lines indented by exactly two spaces before the dashes count, so an option
        // mentioned inside a description is left out. In "  --fps N" the next space is at 7,
        // giving 5 characters, "--fps"; a name alone on its line finds no space and is taken to
        // the line's end.
        if (line.rfind("  --", 0) == 0) usageNames.insert(line.substr(2, line.find(' ', 2) - 2));
    }
    std::ifstream readme(std::string(MORUN_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(readme) << "README.md";
    // Collects the first cell of each option row, cut at the next " |", so options mentioned in a
    // row's description do not count as listed.
    std::string table;
    bool inOptions = false;
    for (std::string line; std::getline(readme, line);) {
        // Any second-level heading turns the flag on or off, so the section ends at the next one.
        // A "### " heading does not match the prefix and leaves the flag alone.
        if (line.rfind("## ", 0) == 0) inOptions = line == "## Options";
        // A row's first cell names its options.
        if (inOptions && line.rfind("| `--", 0) == 0) table += line.substr(0, line.find(" |", 2)) + "\n";
    }
    // Two empty sets would compare equal, so a change in the usage's layout that matched no line
    // could otherwise pass unnoticed.
    ASSERT_FALSE(usageNames.empty());
    EXPECT_EQ(optionNames(table), usageNames);
}

// The live run's stage: the offset's range, a display number, and the
// options that mean nothing to the headless modes or the checker. A bad
// value is one line, without the usage.
TEST(Options, TheStageOptionsTakeTheirRangeAndOnlyTheLiveRun) {
    Options o;
    // "-500" starts with a dash and must still be read as the offset's value; together with 500
    // below it shows that both ends of the range are included.
    ASSERT_EQ(parse({"--av-offset", "-500", "--audio-device", "USB Audio", "--display", "1", "--loop"}, o),
              ParseResult::Run);
    EXPECT_EQ(o.avOffsetMs, -500);
    EXPECT_EQ(o.audioDevice, "USB Audio");
    EXPECT_EQ(o.display, 1);
    EXPECT_TRUE(o.loop);
    Options high;
    ASSERT_EQ(parse({"--av-offset", "500", "--calibrate"}, high), ParseResult::Run);
    EXPECT_EQ(high.avOffsetMs, 500);
    EXPECT_TRUE(high.calibrate);
    Options lists;
    ASSERT_EQ(parse({"--list-audio-devices", "--list-displays"}, lists), ParseResult::Run);
    EXPECT_TRUE(lists.listing());

    struct Bad {
        std::vector<const char*> args;
        const char* line;  // the first line on stderr; null: only the exit
    };
    // 501 and -501 are the first values outside the range. In the pairs the values are good ones,
    // such as display 0 with --check, so it is the combination that is refused.
    const Bad cases[] = {
        {{"--av-offset", "501"}, "morun: bad --av-offset 501: a whole number of milliseconds from -500 to 500"},
        {{"--av-offset", "-501"}, nullptr},
        {{"--av-offset", "35ms"}, nullptr},
        {{"--av-offset", "2.5"}, nullptr},
        {{"--av-offset", ""}, nullptr},
        {{"--display", "-1"}, "morun: bad --display -1: a display number from 0 (see --list-displays)"},
        {{"--display", "one"}, nullptr},
        {{"--audio-device", ""}, "morun: --audio-device needs a device name"},
        {{"--loop", "--capture", "x"}, nullptr},
        {{"--av-offset", "10", "--video", "v.mp4"}, nullptr},
        {{"--check", "--display", "0"}, nullptr},
        {{"--loop", "--dev"}, nullptr},
        {{"--calibrate", "--loop"}, nullptr},
        {{"--calibrate", "--dev"}, nullptr},
        {{"--calibrate", "--capture", "x"}, nullptr},
    };
    for (const Bad& c : cases) {
        Options bad;
        // Reads the second argument for the message, so a row added to this table needs at least
        // two.
        EXPECT_EQ(parse(c.args, bad), ParseResult::ExitUsage) << c.args.front() << " " << c.args[1];
        if (c.line == nullptr) continue;
        EXPECT_EQ(firstErrorLine(c.args), c.line);
    }
    // A value outside the range is one line, not the usage.
    std::vector<const char*> args = {"morun", "--av-offset", "900"};
    Options one;
    // Captured here and not through firstErrorLine, which cuts the text at the first newline and
    // would hide a second line.
    testing::internal::CaptureStderr();
    app::parseOptions(static_cast<int>(args.size()), args.data(), one);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

// Names too long for the usage's column have their text on the line below,
// at the column.
TEST(Options, ALongOptionNameHasItsTextBelowIt) {
    const std::string usage = app::usageText();
    // The newline in the searched text makes it match only when the name has the line to itself.
    const std::size_t at = usage.find("  --list-audio-devices\n");
    ASSERT_NE(at, std::string::npos) << usage;
    const std::size_t next = usage.find('\n', at) + 1;
    // Eighteen characters are compared: 17 spaces of indent and then the first letter of the
    // description, so the check fails if the column moves or the text starts with another letter.
    EXPECT_EQ(usage.substr(next, 18), std::string(17, ' ') + "t") << usage.substr(next, 40);
}

// A capture's rate, format, quality and part are settled when the options
// are read: what is refused is one line (no usage) and exit code 2, before
// anything is drawn.
TEST(Options, RatesFormatsQualityAndPartsAreCheckedWhenRead) {
    struct Case {
        std::vector<const char*> args;
        const char* refusal;  // the one line on stderr; null: accepted
    };
    // A printf format whose %s takes the row's last argument. Rows must use this variable itself
    // and not a copy of its text, because the loop below recognises rate refusals by comparing the
    // pointer.
    const char* const badRate = "morun: bad frame rate %s: a whole number or a fraction N/D, above 0 and at most 1000";
    // The rows sit at the edges: 1000000/1000 is exactly 1000 and passes while 1001 does not,
    // parts count from 1 up to and including the total, and --crf 52 is one beyond .mp4's limit.
    // "v.MKV" shows that the ending's case is ignored, "mp4" that a name without a dot has no
    // format.
    const Case cases[] = {
        {{"--capture", "x", "--fps", "60000/1001"}, nullptr},
        {{"--capture", "x", "--fps", "1000"}, nullptr},
        {{"--capture", "x", "--fps", "1000000/1000"}, nullptr},
        {{"--capture", "x", "--fps", "0"}, badRate},
        {{"--capture", "x", "--fps", "-60"}, badRate},
        {{"--capture", "x", "--fps", "1001"}, badRate},
        {{"--capture", "x", "--fps", "0/1"}, badRate},
        {{"--capture", "x", "--fps", "60/0"}, badRate},
        {{"--capture", "x", "--fps", "60/-1"}, badRate},
        {{"--capture", "x", "--fps", "60/1001/2"}, badRate},
        {{"--capture", "x", "--fps", "29.97"}, badRate},
        {{"--capture", "x", "--fps", "99999999999999999999"}, badRate},
        {{"--video", "v.MKV", "--size", "641x481"}, nullptr},  // lossless RGB takes any size
        {{"--video", "v.mov", "--size", "641x480"}, "morun: --video needs an even width and height, not 641x480"},
        {{"--video", "v.avi"}, "morun: v.avi: unknown video format; the known ones are .mp4, .mkv, .mov, .webm"},
        {{"--video", "mp4"}, "morun: mp4: unknown video format; the known ones are .mp4, .mkv, .mov, .webm"},
        {{"--video", "v.webm", "--crf", "63"}, nullptr},
        {{"--video", "v.mp4", "--crf", "52"}, "morun: --crf 52 is beyond .mp4's encoder (at most 51)"},
        {{"--video", "v.mkv", "--crf", "10"},
         "morun: --crf needs a lossy --video (.mp4, .webm): the others have no quality to set"},
        {{"--capture", "x", "--crf", "10"},
         "morun: --crf needs a lossy --video (.mp4, .webm): the others have no quality to set"},
        {{"--audio", "t.flac"}, nullptr},
        {{"--audio", "t.mp3"},
         "morun: t.mp3: unknown sound format; the known ones are .wav, .flac, .mp4, .mkv, .mov, .webm"},
        {{"--capture", "x", "--part", "3/3"}, nullptr},
        {{"--capture", "x", "--part", "4/3"}, "morun: bad part: 4/3"},
        {{"--capture", "x", "--part", "0/3"}, "morun: bad part: 0/3"},
        {{"--audio", "t.wav", "--part", "1/2"}, "morun: --part needs --capture or --video"},
    };
    for (const Case& c : cases) {
        // Names the row by its last two arguments, so each row needs at least two.
        const std::string what = c.args[c.args.size() - 2] + std::string(" ") + c.args.back();
        Options o;
        testing::internal::CaptureStderr();
        std::vector<const char*> args = c.args;
        args.insert(args.begin(), "morun");
        const ParseResult result = app::parseOptions(static_cast<int>(args.size()), args.data(), o);
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.refusal == nullptr) {
            EXPECT_EQ(result, ParseResult::Run) << what << ": " << err;
            continue;
        }
        // Rows without a %s pass through snprintf unchanged, as spare arguments are ignored. The
        // lines here are well under 256 characters; a longer one would be cut and then fail the
        // comparison.
        char line[256];
        std::snprintf(line, sizeof line, c.refusal, c.args.back());
        EXPECT_EQ(result, ParseResult::ExitUsage) << what;
        EXPECT_EQ(err.substr(0, err.find('\n')), line) << what;
        if (c.refusal != badRate) continue;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << what << ": one line, without the usage";
    }
    Options o;
    ASSERT_EQ(parse({"--video", "v.mp4", "--fps", "24000/1001", "--part", "2/8"}, o), ParseResult::Run);
    // The rate is held as a fraction, so 24000/1001 is compared exactly and not as a rounded
    // 23.976.
    EXPECT_EQ(o.fps, app::FrameRate(24000, 1001));
    EXPECT_EQ(o.part, 2);
    EXPECT_EQ(o.parts, 8);
}
