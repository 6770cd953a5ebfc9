// The real program, run in capture mode over a data folder with one hostile
// file per row: every row must end with exit code 0 (the run goes on with
// what it has), at least one frame written, no sanitizer report, inside a
// time limit and a memory limit.
//
// The base folder is a small production that opens every file the program
// reads (script, music, the scroller's picture, the test scene's model, the
// plano scene's model, paths and pictures); each row replaces one of them.
#include "platform/System.h"
#include "support/GlTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Follows the flags this test is compiled with. The program under test is a separate binary, so
// the time and memory limits derived from this fit only when both are built the same way.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// A hang shows as a run far beyond any of these; the limits are not speed
// figures (a normal row ends within a few seconds).
constexpr int kRunLimitSeconds = kSanitized ? 300 : 120;
// Address space of the child. The GL driver reserves much of it up front,
// so the cap is generous; what it catches is a reader that believes a count
// of four thousand million. Under AddressSanitizer (which reserves terabytes
// of shadow) the resident size is capped by the sanitizer itself instead.
constexpr std::uint64_t kAddressSpaceLimit = std::uint64_t{6} << 30;
// Megabytes, as hard_rss_limit_mb expects, whereas kAddressSpaceLimit is in bytes (6 << 30 =
// 6442450944, which needs the 64-bit type).
constexpr int kSanitizedRssLimitMb = 1536;

// A name added to this or the next two lists gets a good base file in SetUp and three rows
// (missing, empty, directory) from makeRows.
const char* const kPictures[] = {"greetings.tga", "tobal.tga", "light.tga", "nurom.tga", "circle.tga",
                                 "tevino.tga",    "layer01.tga", "layer02.tga", "layer03.tga", "sole.tga",
                                 "trace.tga",     "nurom2.tga", "morun.tga", "2005.tga"};
const char* const kModels[] = {"tests04.ASE", "d_paralel.ASE"};
const char* const kPaths[] = {"9cranes_campath01_v2.ASE", "9cranes_pathcirculo.ASE", "9cranes_campathlook01.ASE"};

// A file that cannot be opened gives an empty string, not an error, because the iterators of a
// failed stream are at the end from the start.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Text without a match comes back unchanged, so the search strings used in makeRows must match the
// fixtures exactly, tabs and runs of spaces included.
std::string replaceFirst(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// An accepted TGA header followed by the pixels: 8 x 8, 32 bits.
std::string tgaHeader(std::uint16_t width, std::uint16_t height, std::uint8_t bits) {
    // Twelve fixed bytes with image type 2 (uncompressed true colour) at offset 2. Width, height,
    // depth and descriptor follow, which makes 18 bytes. Sizes are written low byte first: a width
    // of 8 becomes 08 00.
    std::string h = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    h += static_cast<char>(width & 0xff);
    h += static_cast<char>(width >> 8);
    h += static_cast<char>(height & 0xff);
    h += static_cast<char>(height >> 8);
    h += static_cast<char>(bits);
    h += static_cast<char>(0);
    return h;
}

// 18 header bytes and 8 * 8 * 4 = 256 pixel bytes, 274 in all. The header rows change one byte of
// this, so that byte is the one thing wrong with the file.
std::string goodTga() { return tgaHeader(8, 8, 32) + std::string(8 * 8 * 4, '\x7f'); }

std::string randomBytes(std::size_t n, unsigned seed) {
    // The standard fixes the output of mt19937 for a given seed, so a failing row can be repeated
    // with the same bytes.
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xff);
    return s;
}

std::string baseModel() { return readFile(testsupport::fixturePath("ase/two_face_mesh.ase")); }
std::string basePath() { return readFile(testsupport::fixturePath("ase/path_five_points.ase")); }
std::string baseScript() { return readFile(testsupport::fixturePath("hostile/script.xml")); }
std::string baseMusic() { return readFile(testsupport::fixturePath("audio/tone3s.mp3")); }

// A canonical 16-bit PCM WAV of one second of silence.
std::string wavFile() {
    // Two channels of two bytes give 4 bytes a sample frame, so the data is 176400 bytes. The RIFF
    // size counts what follows its own field, 36 + 176400 = 176436, and the whole file is 176444
    // bytes.
    constexpr std::uint32_t kRate = 44100, kBytes = kRate * 4;
    auto u32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    };
    auto u16 = [](std::uint16_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; };
    return "RIFF" + u32(36 + kBytes) + "WAVEfmt " + u32(16) + u16(1) + u16(2) + u32(kRate) + u32(kRate * 4) +
           u16(4) + u16(16) + "data" + u32(kBytes) + std::string(kBytes, '\0');
}

// An ID3v2 tag declaring its largest size (256 MB) with 2 MB of it present
// and no audio at all.
std::string hugeId3() {
    std::string tag = "ID3";
    // Version 4, revision 0, no flags, then the size. ID3v2 sizes hold seven bits a byte, so four
    // times 0x7f is the maximum, 2^28 - 1 = 268435455.
    tag += {4, 0, 0, 0x7f, 0x7f, 0x7f, 0x7f};
    return tag + std::string(2u << 20, 'x');
}

// What a row does to its file.
enum class Kind { Missing, Empty, Directory, Bytes };

struct Row {
    std::string name;   // test name
    std::string file;   // the file in the data folder the row replaces
    Kind kind = Kind::Bytes;
    // A function and not a string, so the content is built when the row's own test runs and not
    // for the whole table at registration. The other kinds leave it empty and the test does not
    // call it for them.
    std::function<std::string()> bytes;  // for Kind::Bytes
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Row.
// Without it a failure message would show the raw bytes of the object.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name << " (" << row.file << ")"; }

// The tags are balanced, so depth is the stress here and not broken syntax. A depth of 10000 gives
// 30000 bytes of opening and 40000 bytes of closing tags.
std::string nested(int depth) {
    std::string s = "<script><scenes num=\"1\">";
    for (int i = 0; i < depth; ++i) s += "<a>";
    for (int i = 0; i < depth; ++i) s += "</a>";
    return s + "</scenes></script>";
}

// First come three rows for each of the 21 files, 63 in all, then the rows with shaped content.
// Those lambdas capture pointers to string literals by value, which stay valid until the tests
// run, long after this function has returned.
std::vector<Row> makeRows() {
    std::vector<Row> rows;
    std::vector<std::string> files = {"script.xml", "tevino.mp3"};
    for (const char* f : kPictures) files.emplace_back(f);
    for (const char* f : kModels) files.emplace_back(f);
    for (const char* f : kPaths) files.emplace_back(f);
    for (const std::string& f : files) {
        std::string id = f;
        // GoogleTest accepts only letters, digits and underscores in parameter names, so
        // "2005.tga" becomes "2005_tga". The cast matters because isalnum is undefined for
        // negative char values.
        std::replace_if(id.begin(), id.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        rows.push_back({"missing_" + id, f, Kind::Missing, {}});
        rows.push_back({"empty_" + id, f, Kind::Empty, {}});
        rows.push_back({"directory_" + id, f, Kind::Directory, {}});
    }

    auto script = [&rows](const std::string& name, std::function<std::string()> make) {
        rows.push_back({"script_" + name, "script.xml", Kind::Bytes, std::move(make)});
    };
    // Cut just before the scroller scene, so the elements open at that point are never closed.
    script("unclosed_tags", [] { return baseScript().substr(0, baseScript().find("<scene name=\"scroller\"")); });
    script("nesting_10000_deep", [] { return nested(10000); });
    for (const char* num : {"-1", "0", "2147483647"}) {
        script(std::string("num_") + (num[0] == '-' ? "minus1" : num), [num] {
            std::string s = baseScript();
            // Replaces the value of each num attribute in the script. The value starts five
            // characters after the match, the length of num=", and runs to the next quote;
            // searching on from at + 1 moves past the attribute just changed.
            for (std::size_t at = s.find("num=\""); at != std::string::npos; at = s.find("num=\"", at + 1)) {
                const std::size_t end = s.find('"', at + 5);
                s.replace(at + 5, end - at - 5, num);
            }
            return s;
        });
    }
    // strtod, for one, accepts nan, inf and hexadecimal (0x10 is 16), and 1e999 is beyond the
    // range of a double. The names stay distinct: "nan" and "-nan" become "nan" and "_nan".
    for (const char* time : {"abc", "nan", "-nan", "inf", "1e999", "0x10"}) {
        std::string id = time;
        std::replace_if(id.begin(), id.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        script("time_" + id, [time] {
            std::string s = baseScript();
            // The closing quote is part of each key, so start="0" does not match start="0.5",
            // which therefore has a key of its own.
            for (const char* key : {"start=\"0\"", "length=\"100\"", "start=\"0.5\""}) {
                for (std::size_t at = s.find(key); at != std::string::npos; at = s.find(key, at + 1)) {
                    const std::size_t eq = s.find('"', at);
                    s.replace(eq + 1, s.find('"', eq + 1) - eq - 1, time);
                }
            }
            return s;
        });
    }

    auto picture = [&rows](const std::string& name, std::function<std::string()> make) {
        // The same content goes to two pictures, one row each. This row copies the function and
        // the next moves it, so the order must stay.
        rows.push_back({"tga_" + name, "greetings.tga", Kind::Bytes, make});
        rows.push_back({"tga_plano_" + name, "tobal.tga", Kind::Bytes, std::move(make)});
    };
    // The explicit length keeps the zero bytes. Built from the literal alone, the string would end
    // at the first one and be empty.
    picture("header_short", [] { return std::string("\0\0\2\0\0", 5); });
    picture("header_rle", [] { std::string s = goodTga(); s[2] = 10; return s; });
    picture("header_colour_map", [] { std::string s = goodTga(); s[1] = 1; return s; });
    picture("header_id_field", [] { std::string s = goodTga(); s[0] = 5; return s; });
    picture("header_origin", [] { std::string s = goodTga(); s[8] = 3; return s; });
    picture("header_grey", [] { std::string s = goodTga(); s[2] = 3; return s; });
    // Fourteen bytes end the file after the width and before the height.
    picture("header_no_size", [] { return goodTga().substr(0, 14); });
    picture("zero_width", [] { return tgaHeader(0, 8, 32) + std::string(256, '\0'); });
    // The pixel data has the right length for the stated depth (8 * 8 * 2 = 128), so the depth
    // alone is unusual; the 8-bit row does the same with 64 bytes.
    picture("depth_16", [] { return tgaHeader(8, 8, 16) + std::string(128, '\0'); });
    picture("depth_8", [] { return tgaHeader(8, 8, 8) + std::string(64, '\0'); });
    // 65535 * 65535 is 4294836225 pixels, too many for a signed 32-bit count, and at four bytes
    // each 17179344900 bytes, too many for an unsigned one. Only 1000 bytes follow the header.
    picture("huge_header_short_file", [] { return tgaHeader(65535, 65535, 32) + std::string(1000, '\1'); });
    picture("truncated_pixels", [] { return goodTga().substr(0, 18 + 100); });

    auto model = [&rows](const std::string& name, std::function<std::string()> make) {
        rows.push_back({"ase_" + name, "tests04.ASE", Kind::Bytes, make});
        rows.push_back({"ase_plano_" + name, "d_paralel.ASE", Kind::Bytes, std::move(make)});
    };
    // 4000000000 fits an unsigned 32-bit integer but not a signed one, and -1 turns into
    // 4294967295 when converted to unsigned.
    for (const char* count : {"4000000000", "-1"}) {
        const std::string id = count[0] == '-' ? "minus1" : count;
        model("vertex_count_" + id, [count] {
            return replaceFirst(baseModel(), "*MESH_NUMVERTEX 4", std::string("*MESH_NUMVERTEX ") + count);
        });
        model("face_count_" + id, [count] {
            return replaceFirst(baseModel(), "*MESH_NUMFACES 2", std::string("*MESH_NUMFACES ") + count);
        });
    }
    // The mesh declares four vertices, so valid indices are 0 to 3.
    model("face_index_past_vertices", [] { return replaceFirst(baseModel(), "B:    3", "B:    400000"); });
    model("face_index_negative", [] { return replaceFirst(baseModel(), "B:    3", "B:    -7"); });
    // The file ends before face 1 although two faces are declared, and the enclosing braces stay
    // open.
    model("cut_inside_block", [] { const std::string s = baseModel(); return s.substr(0, s.find("*MESH_FACE    1")); });
    model("line_of_1mb", [] {
        return replaceFirst(baseModel(), "\t\t*MESH_FACE_LIST {", std::string(1u << 20, 'Q') + "\n\t\t*MESH_FACE_LIST {");
    });
    model("no_normals_block", [] {
        const std::string s = baseModel();
        const std::size_t begin = s.find("\t\t*MESH_NORMALS {");
        const std::size_t end = s.find("\t\t}\n", begin);
        // The closing line is two tabs, a brace and a newline, four characters, so end + 4 resumes
        // at the line after the block.
        return s.substr(0, begin) + s.substr(end + 4);
    });

    auto path = [&rows](const std::string& name, std::function<std::string()> make) {
        rows.push_back({"path_" + name, "9cranes_campath01_v2.ASE", Kind::Bytes, std::move(make)});
    };
    path("count_beyond_lines", [] {
        const std::string s = basePath();
        // Splitting at "Track" makes replaceFirst work on the count that follows it and leaves any
        // earlier shape alone. The file then stops before knot 1, far short of the declared
        // 2000000000.
        const std::size_t track = s.find("\"Track\"");
        std::string head = s.substr(0, track), tail = s.substr(track);
        tail = replaceFirst(tail, "*SHAPE_VERTEXCOUNT 5", "*SHAPE_VERTEXCOUNT 2000000000");
        return head + tail.substr(0, tail.find("*SHAPE_VERTEX_KNOT\t1"));
    });
    path("zero_points", [] {
        const std::string s = basePath();
        const std::size_t track = s.find("\"Track\"");
        return s.substr(0, track) + replaceFirst(s.substr(track), "*SHAPE_VERTEXCOUNT 5", "*SHAPE_VERTEXCOUNT 0");
    });

    auto music = [&rows](const std::string& name, std::function<std::string()> make) {
        rows.push_back({"mp3_" + name, "tevino.mp3", Kind::Bytes, std::move(make)});
    };
    music("random_bytes", [] { return randomBytes(200000, 12); });
    music("renamed_wav", [] { return wavFile(); });
    music("huge_id3_no_audio", [] { return hugeId3(); });
    music("garbage_mid_stream", [] {
        std::string s = baseMusic();
        const std::string junk = randomBytes(8192, 34);
        // Overwrites 8192 bytes from the middle on. The junk is as long as the stretch it
        // replaces, so the file keeps its length and has valid data on both sides.
        s.replace(s.size() / 2, junk.size(), junk);
        return s;
    });
    return rows;
}

struct RunResult {
    bool finished = false;
    // Starts at -1 so that a result nobody filled in cannot pass for success.
    int exitCode = -1;
    std::string crash;       // how it died, when it did
    std::string startError;  // why it could not be started
    std::string output;
};

RunResult runProgram(const std::vector<std::string>& args, const fs::path& log) {
    platform::RunLimits limits;
    limits.timeoutSeconds = kRunLimitSeconds;
    if (!kSanitized) limits.memoryBytes = kAddressSpaceLimit;
    // SDL picks its drivers from these variables; the dummy audio driver lets a row run without a
    // sound device.
    limits.environment = {{"SDL_VIDEODRIVER", std::string(platform::hiddenGlVideoDriver())},
                          {"SDL_AUDIODRIVER", std::string("dummy")},
                          {"DISPLAY", std::nullopt}};
    if (kSanitized) {
        const char* inherited = std::getenv("ASAN_OPTIONS");
        std::string options = inherited != nullptr ? inherited : "";
        // Keeps options already set by the caller and adds the cap after a colon: "detect_leaks=0"
        // becomes "detect_leaks=0:hard_rss_limit_mb=1536". With nothing inherited the colon is
        // left out.
        options += std::string(options.empty() ? "" : ":") +
                   "hard_rss_limit_mb=" + std::to_string(kSanitizedRssLimitMb);
        limits.environment.emplace_back("ASAN_OPTIONS", options);
    }
    const platform::RunOutcome outcome = platform::runProgram(args, log.string(), limits);
    RunResult result;
    result.finished = outcome.finished;
    result.exitCode = outcome.exitCode;
    result.crash = outcome.crash;
    result.startError = outcome.startError;
    result.output = readFile(log.string());
    return result;
}

class HostileData : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override {
        root_ = platform::makeTempDir("morun_hostile_");
        // A fatal failure in SetUp keeps the test body from running. With an empty root_, data_
        // would be the relative path "data" and the files would land in the working directory.
        ASSERT_FALSE(root_.empty());
        data_ = root_ / "data";
        fs::create_directories(data_);
        writeFile(data_ / "script.xml", baseScript());
        writeFile(data_ / "tevino.mp3", baseMusic());
        for (const char* f : kPictures) writeFile(data_ / f, goodTga());
        for (const char* f : kModels) writeFile(data_ / f, baseModel());
        for (const char* f : kPaths) writeFile(data_ / f, basePath());
    }
    void TearDown() override {
        // The error code overload does not throw on a file system error, so a failed cleanup does
        // not fail the row. Log, frames and data all lie under root_.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    fs::path root_, data_;
};

TEST_P(HostileData, RunEndsCleanlyWithWhatItHas) {
    const Row& row = GetParam();
    const fs::path target = data_ / row.file;
    // The good file has to go first: a missing row needs it absent, and a directory cannot take a
    // name that a file still holds.
    fs::remove(target);
    switch (row.kind) {
        case Kind::Missing: break;
        case Kind::Empty: writeFile(target, ""); break;
        case Kind::Directory: fs::create_directory(target); break;
        case Kind::Bytes: writeFile(target, row.bytes()); break;
    }

    const fs::path frames = root_ / "frames";
    const RunResult run = runProgram({MORUN_BINARY, "--data", data_.string(), "--capture", frames.string(), "--fps",
                                      "10", "--end", "1.0"},
                                     root_ / "log.txt");
    // These two checks stop the test, because exit code and frames mean nothing for a program that
    // did not start or did not end.
    ASSERT_EQ(run.startError, "") << "the program could not be started";
    ASSERT_TRUE(run.finished) << "no end within " << kRunLimitSeconds << " s\n" << run.output;
    EXPECT_EQ(run.crash, "") << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The output is searched as well as the exit code, since UndefinedBehaviorSanitizer by default
    // prints "runtime error:" and lets the program carry on to a normal exit.
    for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"}) {
        EXPECT_EQ(run.output.find(report), std::string::npos) << run.output;
    }
    int written = 0;
    // directory_iterator throws on a missing folder. With this check a run that made no folder
    // counts zero pictures and fails below, with its output shown.
    if (fs::is_directory(frames)) {
        for (const auto& entry : fs::directory_iterator(frames)) written += entry.path().extension() == ".png";
    }
    EXPECT_GE(written, 1) << run.output;
}

// The row name ends the test name, as in
// Rows/HostileData.RunEndsCleanlyWithWhatItHas/missing_script_xml, so a single row can be picked
// with a filter. Names must be unique across the table.
INSTANTIATE_TEST_SUITE_P(Rows, HostileData, ::testing::ValuesIn(makeRows()),
                         [](const ::testing::TestParamInfo<Row>& row) { return row.param.name; });

}  // namespace
