#include "gfx/Tga.h"

#include "AllocationProbe.h"
#include "platform/Gl.h"
#include "support/GlTest.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using gfx::TgaImage;
using gfx::TgaStatus;
using gfx::TgaTexture;
using testsupport::GlTest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// An accepted 18-byte header followed by the given pixel bytes.
Bytes tgaFile(unsigned width, unsigned height, unsigned bpp, const Bytes& pixels, std::uint8_t descriptor = 0) {
    const std::uint8_t header[] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   static_cast<std::uint8_t>(width & 0xFF), static_cast<std::uint8_t>(width >> 8),
                                   static_cast<std::uint8_t>(height & 0xFF), static_cast<std::uint8_t>(height >> 8),
                                   static_cast<std::uint8_t>(bpp), descriptor};
    Bytes b(sizeof header + pixels.size());
    std::copy(std::begin(header), std::end(header), b.begin());
    std::copy(pixels.begin(), pixels.end(), b.begin() + sizeof header);
    return b;
}

Bytes withByte(Bytes b, std::size_t at, std::uint8_t value) {
    b.at(at) = value;
    return b;
}

Bytes truncated(Bytes b, std::size_t size) {
    b.resize(size);
    return b;
}

Bytes appended(Bytes b, const Bytes& tail) {
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// 2 x 2 at 24 bits, blue-green-red as stored; rows of 6 bytes.
const Bytes kBgr2x2 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const Bytes kRgb2x2 = {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10};
// 2 x 1 at 32 bits with alpha 0 and 200.
const Bytes kBgra2x1 = {10, 20, 30, 0, 40, 50, 60, 200};
const Bytes kRgba2x1 = {30, 20, 10, 0, 60, 50, 40, 200};

// What the record is expected to hold afterwards: each field either the value
// from the file or the sentinel it started with.
constexpr std::uint32_t kKeep = 0xFFFFFFFFu;
const Bytes kSentinelPixels = {0xEE, 0xEE};
const Bytes kNoPixels = {};

TgaTexture sentinelRecord() {
    TgaTexture r;
    r.pixels = kSentinelPixels;
    r.bitsPerPixel = 99;
    r.width = 77;
    r.height = 66;
    r.textureName = 4242;
    r.id = 5;
    return r;
}

struct Case {
    const char* name;
    Bytes file;
    TgaStatus status;
    std::uint32_t width, height, bpp;  // in the record afterwards; kKeep = sentinel kept
    Bytes pixels;                      // in the record afterwards
};

std::vector<Case> cases() {
    const Bytes ok24 = tgaFile(2, 2, 24, kBgr2x2);
    const Bytes huge = tgaFile(65535, 65535, 32, Bytes(64, 0x55));
    return {
        {"24-bit", ok24, TgaStatus::Ok, 2, 2, 24, kRgb2x2},
        {"32-bit keeps alpha", tgaFile(2, 1, 32, kBgra2x1), TgaStatus::Ok, 2, 1, 32, kRgba2x1},
        {"2.0 footer after the pixels", appended(ok24, Bytes(26, 0x7A)), TgaStatus::Ok, 2, 2, 24, kRgb2x2},
        {"top row first is not flipped", tgaFile(2, 2, 24, kBgr2x2, 0x20), TgaStatus::Ok, 2, 2, 24, kRgb2x2},
        {"run-length type 10", withByte(ok24, 2, 10), TgaStatus::HeaderRefused, kKeep, kKeep, kKeep,
         kSentinelPixels},
        {"colour-mapped",
         withByte(withByte(withByte(withByte(ok24, 1, 1), 2, 1), 5, 1), 7, 16), TgaStatus::HeaderRefused,
         kKeep, kKeep, kKeep, kSentinelPixels},
        {"grey", withByte(ok24, 2, 3), TgaStatus::HeaderRefused, kKeep, kKeep, kKeep, kSentinelPixels},
        {"colour-map length on a true-colour image", withByte(ok24, 5, 1), TgaStatus::HeaderRefused, kKeep,
         kKeep, kKeep, kSentinelPixels},
        {"id field", appended(withByte(ok24, 0, 4), Bytes{'a', 'b', 'c', 'd'}), TgaStatus::HeaderRefused,
         kKeep, kKeep, kKeep, kSentinelPixels},
        {"x origin", withByte(ok24, 8, 1), TgaStatus::HeaderRefused, kKeep, kKeep, kKeep, kSentinelPixels},
        {"y origin", withByte(ok24, 11, 1), TgaStatus::HeaderRefused, kKeep, kKeep, kKeep, kSentinelPixels},
        {"empty file", Bytes{}, TgaStatus::HeaderRefused, kKeep, kKeep, kKeep, kSentinelPixels},
        {"11 bytes", truncated(ok24, 11), TgaStatus::HeaderRefused, kKeep, kKeep, kKeep, kSentinelPixels},
        {"17 bytes", truncated(ok24, 17), TgaStatus::HeaderTruncated, kKeep, kKeep, kKeep, kSentinelPixels},
        {"width 0", tgaFile(0, 2, 24, kBgr2x2), TgaStatus::ZeroSize, 0, 2, kKeep, kSentinelPixels},
        {"height 0", tgaFile(2, 0, 24, kBgr2x2), TgaStatus::ZeroSize, 2, 0, kKeep, kSentinelPixels},
        {"16-bit", tgaFile(2, 2, 16, Bytes(8, 0)), TgaStatus::UnsupportedDepth, 2, 2, kKeep, kSentinelPixels},
        {"8-bit", tgaFile(2, 2, 8, Bytes(4, 0)), TgaStatus::UnsupportedDepth, 2, 2, kKeep, kSentinelPixels},
        {"pixels one byte short", truncated(ok24, ok24.size() - 1), TgaStatus::TruncatedPixels, 2, 2, 24,
         kNoPixels},
        {"no pixels at all", truncated(ok24, 18), TgaStatus::TruncatedPixels, 2, 2, 24, kNoPixels},
        {"65535 x 65535 header on a short file", huge, TgaStatus::TruncatedPixels, 65535, 65535, 32, kNoPixels},
    };
}

// Far below what any refused header in the table promises, far above what
// reading the small accepted ones needs.
constexpr std::size_t kAllocationBound = 1u << 16;

// In a temporary folder of this test program's own, removed when it ends.
std::string writeTemp(const std::string& name, const Bytes& bytes) {
    static const testsupport::TempFolder folder("morun_tga_test_");
    const std::string path = folder.path(name + ".tga");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string fileSafe(std::string s) {
    for (char& c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) c = '_';
    return s;
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint32_t expected(std::uint32_t value, std::uint32_t sentinel) { return value == kKeep ? sentinel : value; }

}  // namespace

TEST(TgaDecode, TableOfLayouts) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        TgaImage image;
        bool ok = false;
        std::size_t largest = 0;
        {
            allocprobe::Probe probe;
            ok = gfx::decodeTga(c.file.data(), c.file.size(), image);
            largest = probe.largest();
        }
        EXPECT_EQ(ok, c.status == TgaStatus::Ok);
        EXPECT_EQ(image.status, c.status) << gfx::tgaStatusName(image.status);
        EXPECT_LT(largest, kAllocationBound);
        if (c.status == TgaStatus::Ok) {
            EXPECT_EQ(image.width, c.width);
            EXPECT_EQ(image.height, c.height);
            EXPECT_EQ(image.bitsPerPixel, c.bpp);
            EXPECT_EQ(image.pixels, c.pixels);
        } else {
            EXPECT_TRUE(image.pixels.empty());
        }
    }
}

TEST(TgaDecode, DescriptorIsReadAndRowsStayInFileOrder) {
    // Rows bottom-first and top-first decode alike: no flip, whatever bit 5 says.
    const Bytes rows = {1, 1, 1, 2, 2, 2};  // 1 x 2: bottom row then top row as stored
    for (std::uint8_t descriptor : {std::uint8_t{0x00}, std::uint8_t{0x20}, std::uint8_t{0x28}}) {
        const Bytes file = tgaFile(1, 2, 24, rows, descriptor);
        TgaImage image;
        ASSERT_TRUE(gfx::decodeTga(file.data(), file.size(), image));
        EXPECT_EQ(image.descriptor, descriptor);
        EXPECT_EQ(image.pixels, rows);
    }
}

class TgaLoad : public GlTest {};

// From the file, or from the record the asset cache keeps of it (read once,
// made into a texture for each timeline): the same record either way.
TEST_F(TgaLoad, TableOfLayoutsFillsTheRecordAsFarAsReadingGot) {
    for (const Case& c : cases()) {
        for (const bool fromRead : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fromRead ? ", from the read record" : ", from the file"));
            const std::string path = writeTemp(fileSafe(c.name), c.file);
            TgaTexture record = sentinelRecord();
            TgaStatus status = TgaStatus::Ok;
            bool ok = false;
            std::size_t largest = 0;
            {
                allocprobe::Probe probe;
                if (fromRead) {
                    const gfx::TgaFile read = gfx::readTgaFile(path.c_str());
                    ok = gfx::loadTga(record, read, &status);
                    EXPECT_EQ(read.image.status, c.status);  // the kept record stays as it was
                } else {
                    ok = gfx::loadTga(record, path.c_str(), &status);
                }
                largest = probe.largest();
            }
            EXPECT_EQ(ok, c.status == TgaStatus::Ok);
            EXPECT_EQ(status, c.status) << gfx::tgaStatusName(status);
            EXPECT_LT(largest, kAllocationBound);
            EXPECT_EQ(record.width, expected(c.width, 77));
            EXPECT_EQ(record.height, expected(c.height, 66));
            EXPECT_EQ(record.bitsPerPixel, expected(c.bpp, 99));
            EXPECT_EQ(record.pixels, c.pixels);
            EXPECT_EQ(record.id, 5);
            if (ok) {
                EXPECT_NE(record.textureName, 4242u);
                EXPECT_EQ(static_cast<unsigned>(testsupport::getInteger(GL_TEXTURE_BINDING_2D)), record.textureName);
            } else {
                EXPECT_EQ(record.textureName, 4242u);
            }
            EXPECT_EQ(testsupport::drainGlErrors(), 0u);
            std::remove(path.c_str());
        }
    }
}

TEST_F(TgaLoad, MissingFileLeavesTheRecordUntouched) {
    TgaTexture record = sentinelRecord();
    TgaStatus status = TgaStatus::Ok;
    EXPECT_FALSE(gfx::loadTga(record, (::testing::TempDir() + "morun_no_such_image.tga").c_str(), &status));
    EXPECT_EQ(status, TgaStatus::CannotOpen);
    EXPECT_FALSE(gfx::loadTga(record, nullptr));
    EXPECT_EQ(record.pixels, kSentinelPixels);
    EXPECT_EQ(record.width, 77u);
    EXPECT_EQ(record.height, 66u);
    EXPECT_EQ(record.bitsPerPixel, 99u);
    EXPECT_EQ(record.textureName, 4242u);
    EXPECT_EQ(record.id, 5);
}

namespace {

// One level of the bound texture read back as tightly packed bytes.
Bytes textureLevel(int level, GLenum format, int components) {
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
    Bytes out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(components));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, format, GL_UNSIGNED_BYTE, out.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return out;
}

GLint levelParameter(int level, GLenum pname) {
    GLint v = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, pname, &v);
    return v;
}

GLint textureParameter(GLenum pname) {
    GLint v = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, pname, &v);
    return v;
}

}  // namespace

TEST_F(TgaLoad, UploadsAMipmappedRgba8TextureOfTheSwappedPixels) {
    struct Upload {
        const char* name;
        Bytes file;
        GLenum readFormat;
        int components;
        Bytes texels;  // level 0 as GL holds it
        int lastLevel; // the 1 x 1 level of the full chain
    };
    // 4 x 2 at 24 bits: rows of 12 bytes, so the default alignment reads them as stored.
    const Bytes bgr4x2 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    const Bytes rgb4x2 = {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13, 18, 17, 16, 21, 20, 19, 24, 23, 22};
    const Upload uploads[] = {
        {"24-bit", tgaFile(4, 2, 24, bgr4x2), GL_RGB, 3, rgb4x2, 2},
        {"32-bit", tgaFile(2, 1, 32, kBgra2x1), GL_RGBA, 4, kRgba2x1, 1},
        // 1 x 2 at 24 bits: a row is 3 bytes, GL steps 4 bytes per row, so the
        // top texel is read one byte late (skewed), and the byte after the
        // last pixel is the zero padding, not memory beyond the buffer.
        {"24-bit with unaligned rows", tgaFile(1, 2, 24, {1, 2, 3, 4, 5, 6}), GL_RGB, 3, {3, 2, 1, 5, 4, 0}, 1},
    };
    for (const Upload& u : uploads) {
        SCOPED_TRACE(u.name);
        const std::string path = writeTemp(fileSafe(u.name), u.file);
        TgaTexture record;
        ASSERT_TRUE(gfx::loadTga(record, path.c_str()));
        std::remove(path.c_str());

        EXPECT_NE(record.textureName, 0u);
        EXPECT_EQ(glIsTexture(record.textureName), GL_TRUE);
        EXPECT_EQ(static_cast<unsigned>(testsupport::getInteger(GL_TEXTURE_BINDING_2D)), record.textureName);
        EXPECT_EQ(textureParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
        EXPECT_EQ(textureParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        EXPECT_EQ(levelParameter(0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
        EXPECT_EQ(levelParameter(0, GL_TEXTURE_WIDTH), static_cast<GLint>(record.width));
        EXPECT_EQ(levelParameter(0, GL_TEXTURE_HEIGHT), static_cast<GLint>(record.height));
        EXPECT_EQ(levelParameter(u.lastLevel, GL_TEXTURE_WIDTH), 1);
        EXPECT_EQ(levelParameter(u.lastLevel, GL_TEXTURE_HEIGHT), 1);
        EXPECT_EQ(textureLevel(0, u.readFormat, u.components), u.texels);
        // A 24-bit image reads back opaque.
        if (u.components == 3) {
            const Bytes rgba = textureLevel(0, GL_RGBA, 4);
            for (std::size_t i = 3; i < rgba.size(); i += 4) EXPECT_EQ(rgba[i], 255);
        }
        // The tight buffer stays with the record; the padding was only for GL.
        EXPECT_EQ(record.pixels.size(), std::size_t{record.width} * record.height * record.bitsPerPixel / 8);
        EXPECT_EQ(testsupport::getInteger(GL_UNPACK_ALIGNMENT), 4);
        EXPECT_EQ(testsupport::drainGlErrors(), 0u);
    }
}

TEST_F(TgaLoad, SmallerLevelsAverageFourTexelsRoundingHalvesUp) {
    // Each texel of a smaller level is (a + b + c + d + 2) / 4 of the four
    // above it, in integers: the same bytes from every GLU (the 64-bit
    // Windows build's is another implementation). Sums 10, 2, 41 and 1019
    // tell that rounding from a truncating (2, 0, 10, 254) or a float average.
    // 32 bits, so that the 2-texel rows need no alignment padding.
    const Bytes bgra2x2 = {10, 0, 1, 255, 10, 0, 2, 255, 10, 1, 3, 255, 11, 1, 4, 254};
    const std::string path = writeTemp("levels", tgaFile(2, 2, 32, bgra2x2));
    TgaTexture record;
    ASSERT_TRUE(gfx::loadTga(record, path.c_str()));
    std::remove(path.c_str());
    EXPECT_EQ(textureLevel(1, GL_RGBA, 4), (Bytes{3, 1, 10, 255}));
}

TEST_F(TgaLoad, EachSuccessMakesANewTextureAndReplacesTheRecordsPixels) {
    const std::string a = writeTemp("first", tgaFile(2, 2, 24, kBgr2x2));
    const std::string b = writeTemp("second", tgaFile(2, 1, 32, kBgra2x1));
    TgaTexture record;
    ASSERT_TRUE(gfx::loadTga(record, a.c_str()));
    const unsigned first = record.textureName;
    ASSERT_TRUE(gfx::loadTga(record, b.c_str()));
    EXPECT_NE(record.textureName, first);
    EXPECT_EQ(glIsTexture(first), GL_TRUE);  // textures are never deleted
    EXPECT_EQ(record.pixels, kRgba2x1);
    EXPECT_EQ(record.bitsPerPixel, 32u);
    EXPECT_EQ(record.width, 2u);
    EXPECT_EQ(record.height, 1u);
    std::remove(a.c_str());
    std::remove(b.c_str());
}

// Real files made by other tools, read from the shared samples at test time.
TEST_F(TgaLoad, RealSampleFiles) {
    MORUN_NEEDS_SAMPLES();
    struct Sample {
        const char* file;
        TgaStatus status;
        std::uint32_t width, height, bpp;
    };
    const Sample samples[] = {
        {"assimp_top_24.tga", TgaStatus::Ok, 256, 256, 24},                 // 2.0 footer
        {"assimp_holygrail_32_noalphabits.tga", TgaStatus::Ok, 256, 512, 32},  // extension area
        {"gametutorials_24_277x119.tga", TgaStatus::Ok, 277, 119, 24},      // 831-byte rows
        {"gametutorials_32_277x119.tga", TgaStatus::Ok, 277, 119, 32},
        {"truevision_utc24.tga", TgaStatus::HeaderRefused, 0, 0, 0},  // image id field
        {"truevision_utc32.tga", TgaStatus::HeaderRefused, 0, 0, 0},  // id field (and all alpha 0)
        {"truevision_ctc24.tga", TgaStatus::HeaderRefused, 0, 0, 0},  // run-length
        {"gtkradiant_green_rle24.tga", TgaStatus::HeaderRefused, 0, 0, 0},
        {"truevision_ucm8.tga", TgaStatus::HeaderRefused, 0, 0, 0},  // colour-mapped
        {"truevision_ubw8.tga", TgaStatus::HeaderRefused, 0, 0, 0},  // grey
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.file);
        const std::string path = testsupport::sharedPath(std::string("samples/tga/") + s.file);
        const Bytes raw = readFile(path);
        ASSERT_GT(raw.size(), gfx::kTgaHeaderSize);

        TgaTexture record;
        TgaStatus status = TgaStatus::Ok;
        const bool ok = gfx::loadTga(record, path.c_str(), &status);
        EXPECT_EQ(ok, s.status == TgaStatus::Ok);
        EXPECT_EQ(status, s.status) << gfx::tgaStatusName(status);
        EXPECT_EQ(testsupport::drainGlErrors(), 0u);
        if (!ok) {
            EXPECT_TRUE(record.pixels.empty());
            EXPECT_EQ(record.textureName, 0u);
            continue;
        }
        EXPECT_EQ(record.width, s.width);
        EXPECT_EQ(record.height, s.height);
        EXPECT_EQ(record.bitsPerPixel, s.bpp);
        const std::size_t step = s.bpp / 8;
        const std::size_t bytes = std::size_t{s.width} * s.height * step;
        ASSERT_EQ(record.pixels.size(), bytes);
        ASSERT_GE(raw.size(), gfx::kTgaHeaderSize + bytes);

        // Every pixel is the file's pixel with blue and red exchanged.
        std::size_t mismatches = 0;
        int minAlpha = 255, maxAlpha = 0;
        for (std::size_t i = 0; i < bytes; i += step) {
            const std::uint8_t* f = raw.data() + gfx::kTgaHeaderSize + i;
            const std::uint8_t* p = record.pixels.data() + i;
            if (p[0] != f[2] || p[1] != f[1] || p[2] != f[0] || (step == 4 && p[3] != f[3])) ++mismatches;
            if (step == 4) {
                minAlpha = std::min<int>(minAlpha, p[3]);
                maxAlpha = std::max<int>(maxAlpha, p[3]);
            }
        }
        EXPECT_EQ(mismatches, 0u);
        if (std::string(s.file) == "assimp_holygrail_32_noalphabits.tga") {
            EXPECT_EQ(minAlpha, 255);  // descriptor says 0 alpha bits; the bytes are kept anyway
        }
        if (std::string(s.file) == "gametutorials_32_277x119.tga") {
            EXPECT_EQ(minAlpha, 0);
            EXPECT_EQ(maxAlpha, 255);
        }

        // GLU scales to powers of two; sizes that already are reach GL unchanged.
        const GLint w0 = levelParameter(0, GL_TEXTURE_WIDTH), h0 = levelParameter(0, GL_TEXTURE_HEIGHT);
        EXPECT_EQ(w0 & (w0 - 1), 0);
        EXPECT_EQ(h0 & (h0 - 1), 0);
        EXPECT_EQ(levelParameter(0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
        if ((s.width & (s.width - 1)) == 0 && (s.height & (s.height - 1)) == 0) {
            EXPECT_EQ(w0, static_cast<GLint>(s.width));
            EXPECT_EQ(h0, static_cast<GLint>(s.height));
            EXPECT_EQ(textureLevel(0, step == 3 ? GL_RGB : GL_RGBA, static_cast<int>(step)), record.pixels);
        }
    }
}
