/*
 * Turns a narrow kind of TGA file into RGB or RGBA pixels and a mipmapped GL texture, with each
 * refusal recorded as a status in the image. The file and memory readers share decodeTgaHeader and
 * check the promised pixel size before they allocate or accept anything. Both loadTga overloads
 * end in makeTexture, which copies the header fields into the record, moves the pixels over and
 * uploads them. The pixel buffer carries spare capacity from the reading to the upload, where GL
 * may read padded rows, so the unpack modes seen while reading must still hold then.
 */
#include "gfx/Tga.h"

#include "platform/Gl.h"
#include "platform/System.h"

#include <cstdio>
#include <optional>
#include <utility>
#include <cstring>
#include <new>
#include <system_error>

namespace gfx {
namespace {

// The only accepted start of a file: no id field, no colour map, image type 2
// (uncompressed true-colour), an all-zero colour-map description and a zero
// origin. Compared as one block.
constexpr std::size_t kAcceptedBlockSize = 12;
constexpr std::uint8_t kAcceptedBlock[kAcceptedBlockSize] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::size_t kSizeFieldsSize = 6;  // width, height, depth, descriptor
static_assert(kAcceptedBlockSize + kSizeFieldsSize == kTgaHeaderSize);
constexpr std::uint32_t kDepth24 = 24;
constexpr std::uint32_t kDepth32 = 32;

// Low byte first: the bytes 128 and 2 give 128 + 512 = 640.
std::uint32_t readLe16(const std::uint8_t* p) { return p[0] + 256u * p[1]; }

// Bytes GL reads for a width x height image under the current unpack modes,
// so that the buffer handed to it can be made at least that long.
std::uint64_t glUnpackBytes(std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerPixel) {
    // These are GL's own defaults, so they stand for any query that writes nothing.
    GLint alignment = 4, rowLength = 0, skipRows = 0, skipPixels = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    glGetIntegerv(GL_UNPACK_SKIP_ROWS, &skipRows);
    glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &skipPixels);
    if (alignment < 1) alignment = 1;
    // A row length of 0 tells GL to use the image width.
    const std::uint64_t rowPixels = rowLength > 0 ? static_cast<std::uint64_t>(rowLength) : width;
    const std::uint64_t align = static_cast<std::uint64_t>(alignment);
    // Rounds a row up to the alignment: 3 pixels of 3 bytes are 9 bytes, which become 12 at
    // alignment 4.
    const std::uint64_t stride = (rowPixels * bytesPerPixel + align - 1) / align * align;
    // GL steps over the skipped rows and pixels from the start of the buffer, so they add to the
    // length it needs.
    return stride * (height + static_cast<std::uint64_t>(skipRows < 0 ? 0 : skipRows)) +
           static_cast<std::uint64_t>(skipPixels < 0 ? 0 : skipPixels) * bytesPerPixel;
}

// Writes into the record what the reading got before it stopped.
void fillRecord(TgaTexture& record, const TgaImage& image) {
    switch (image.status) {
        case TgaStatus::CannotOpen:
        case TgaStatus::HeaderRefused:
        case TgaStatus::HeaderTruncated:
            return;
        case TgaStatus::ZeroSize:
        case TgaStatus::UnsupportedDepth:
            // The depth is left alone here because it was either refused or not yet examined.
            record.width = image.width;
            record.height = image.height;
            return;
        case TgaStatus::TruncatedPixels:
        case TgaStatus::OutOfMemory:
        case TgaStatus::Ok:
            record.width = image.width;
            record.height = image.height;
            record.bitsPerPixel = image.bitsPerPixel;
            std::vector<std::uint8_t>().swap(record.pixels);  // releases any earlier buffer
            return;
    }
}

void upload(TgaTexture& record, std::uint64_t glBytes) {
    // Remembered so that the padding can be cut off again after the upload.
    const std::size_t pixelBytes = record.pixels.size();
    // The capacity was reserved for this; no reallocation, and the tail GL may
    // read past the last tight row is zero.
    if (glBytes > pixelBytes) record.pixels.resize(static_cast<std::size_t>(glBytes), 0);

    // A name already in the record is overwritten without being deleted, so a record that is
    // loaded again needs releaseTexture first.
    GLuint name = 0;
    glGenTextures(1, &name);
    record.textureName = name;
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLenum format = record.bitsPerPixel == kDepth24 ? GL_RGB : GL_RGBA;
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, static_cast<GLint>(record.width),
                      static_cast<GLint>(record.height), format, GL_UNSIGNED_BYTE, record.pixels.data());
    // Back to the tight size, so that the record's pixels hold exactly width x height x bytes per
    // pixel.
    record.pixels.resize(pixelBytes);
    // The texture stays bound to GL_TEXTURE_2D.
}

}  // namespace

const char* tgaStatusName(TgaStatus status) {
    switch (status) {
        case TgaStatus::Ok: return "accepted";
        case TgaStatus::CannotOpen: return "cannot open";
        case TgaStatus::HeaderRefused: return "header not accepted";
        case TgaStatus::HeaderTruncated: return "header truncated";
        case TgaStatus::ZeroSize: return "zero width or height";
        case TgaStatus::UnsupportedDepth: return "bits per pixel not 24 or 32";
        case TgaStatus::TruncatedPixels: return "pixel data truncated";
        case TgaStatus::OutOfMemory: return "out of memory";
    }
    // Reached only by a value outside the enumeration.
    return "unknown";
}

// The checks run in file order and out is filled between them, so the status also tells which
// fields are valid. out.pixels is not touched.
TgaStatus decodeTgaHeader(const std::uint8_t* bytes, std::size_t size, TgaImage& out) {
    // The size test comes first so that memcmp stays inside the buffer. Ten bytes are
    // HeaderRefused; fifteen that start with the accepted block are HeaderTruncated.
    if (size < kAcceptedBlockSize || std::memcmp(bytes, kAcceptedBlock, kAcceptedBlockSize) != 0)
        return out.status = TgaStatus::HeaderRefused;
    if (size < kTgaHeaderSize) return out.status = TgaStatus::HeaderTruncated;
    const std::uint8_t* fields = bytes + kAcceptedBlockSize;
    out.width = readLe16(fields);
    out.height = readLe16(fields + 2);
    out.descriptor = fields[5];
    if (out.width == 0 || out.height == 0) return out.status = TgaStatus::ZeroSize;
    // Held in a local until it is checked, so an unsupported depth does not reach
    // out.bitsPerPixel.
    const std::uint32_t depth = fields[4];
    if (depth != kDepth24 && depth != kDepth32) return out.status = TgaStatus::UnsupportedDepth;
    out.bitsPerPixel = depth;
    return out.status = TgaStatus::Ok;
}

std::uint64_t tgaPixelBytes(const TgaImage& image) {
    // The cast widens the first factor, so the whole product is 64-bit; 65535 x 65535 x 4 would
    // not fit in 32 bits. A 640 x 480 image at 24 bits needs 921600 bytes.
    return static_cast<std::uint64_t>(image.width) * image.height * (image.bitsPerPixel / 8);
}

void swapRedBlue(std::uint8_t* pixels, std::size_t bytes, std::uint32_t bitsPerPixel) {
    const std::size_t step = bitsPerPixel / 8;
    // Pixels shorter than three bytes have no third byte to swap, and a step of 0 would keep the
    // loop below from advancing.
    if (step < 3) return;
    // An incomplete pixel at the end is left unchanged.
    for (std::size_t i = 0; i + step <= bytes; i += step) {
        const std::uint8_t b = pixels[i];
        pixels[i] = pixels[i + 2];
        pixels[i + 2] = b;
    }
}

bool decodeTga(const std::uint8_t* bytes, std::size_t size, TgaImage& out) {
    // Cleared before any check, so a refused image does not keep the pixels of an earlier one.
    out.pixels.clear();
    if (decodeTgaHeader(bytes, size, out) != TgaStatus::Ok) return false;
    const std::uint64_t needed = tgaPixelBytes(out);
    // The subtraction cannot wrap, because an accepted header means size is at least
    // kTgaHeaderSize.
    if (needed > size - kTgaHeaderSize) {
        out.status = TgaStatus::TruncatedPixels;
        return false;
    }
    const std::uint8_t* src = bytes + kTgaHeaderSize;
    out.pixels.assign(src, src + needed);
    swapRedBlue(out.pixels.data(), out.pixels.size(), out.bitsPerPixel);
    return true;
}

TgaStatus probeTgaFile(const char* path, TgaImage& out) {
    out = TgaImage{};
    std::FILE* file = path != nullptr ? platform::openFile(path, "rb") : nullptr;
    if (file == nullptr) return out.status = TgaStatus::CannotOpen;
    std::uint8_t header[kTgaHeaderSize] = {};
    const std::size_t got = std::fread(header, 1, kTgaHeaderSize, file);
    std::fclose(file);
    if (decodeTgaHeader(header, got, out) != TgaStatus::Ok) return out.status;
    const std::optional<std::uint64_t> fileSize = platform::fileSize(path);
    // The tests run left to right: a known size, then room for the header, then the subtraction,
    // which would wrap on a shorter file. A 2 x 2 image at 24 bits needs 18 + 12 = 30 bytes.
    if (!fileSize || *fileSize < kTgaHeaderSize || *fileSize - kTgaHeaderSize < tgaPixelBytes(out)) {
        out.status = TgaStatus::TruncatedPixels;
    }
    return out.status;
}

void releaseTexture(TgaTexture& record) {
    if (record.textureName == 0) return;
    const GLuint name = record.textureName;
    glDeleteTextures(1, &name);
    // With the name at 0, a second call returns early and does not delete again.
    record.textureName = 0;
}

bool readTgaForTexture(const char* path, TgaImage& image, std::uint64_t& glBytes) {
    image = TgaImage{};
    glBytes = 0;
    std::FILE* file = path != nullptr ? platform::openFile(path, "rb") : nullptr;
    if (file == nullptr) {
        image.status = TgaStatus::CannotOpen;
        return false;
    }
    // Closes the file on each return below, and also if an exception leaves the function.
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{file};

    std::uint8_t header[kTgaHeaderSize] = {};
    const std::size_t got = std::fread(header, 1, kTgaHeaderSize, file);
    if (decodeTgaHeader(header, got, image) != TgaStatus::Ok) return false;

    // Refuse before allocating when the file cannot hold the promised
    // pixels, so a huge header on a short file costs nothing. A size that
    // cannot be known (not a regular file) is refused the same way.
    const std::uint64_t needed = tgaPixelBytes(image);
    const std::optional<std::uint64_t> fileSize = platform::fileSize(path);
    if (!fileSize || *fileSize < kTgaHeaderSize || *fileSize - kTgaHeaderSize < needed) {
        image.status = TgaStatus::TruncatedPixels;
        return false;
    }

    glBytes = glUnpackBytes(image.width, image.height, image.bitsPerPixel / 8);
    // With a row length set below the width, GL reads fewer bytes than the tight image holds, so
    // the larger of the two is reserved.
    const std::uint64_t capacity = glBytes > needed ? glBytes : needed;
    // Checked beforehand because reserve throws length_error above max_size, which the handler for
    // bad_alloc would not catch.
    bool allocated = capacity <= image.pixels.max_size();
    if (allocated) {
        try {
            // Reserves the padded length but sizes the vector to the tight one, so upload can grow
            // it later without moving the data.
            image.pixels.reserve(static_cast<std::size_t>(capacity));
            image.pixels.resize(static_cast<std::size_t>(needed));
        } catch (const std::bad_alloc&) {
            allocated = false;
        }
    }
    if (!allocated) {
        std::vector<std::uint8_t>().swap(image.pixels);
        image.status = TgaStatus::OutOfMemory;
        return false;
    }
    // The size check passed, yet the read can still come up short, for example on an I/O error or
    // a file cut meanwhile.
    if (std::fread(image.pixels.data(), 1, image.pixels.size(), file) != image.pixels.size()) {
        std::vector<std::uint8_t>().swap(image.pixels);
        image.status = TgaStatus::TruncatedPixels;
        return false;
    }
    swapRedBlue(image.pixels.data(), image.pixels.size(), image.bitsPerPixel);
    return true;
}

TgaFile readTgaFile(const char* path) {
    TgaFile file;
    file.accepted = readTgaForTexture(path, file.image, file.glBytes);
    return file;
}

namespace {

// The record and the texture of a decoded image (its pixels moved into the
// record when accepted).
bool makeTexture(TgaTexture& record, TgaImage& image, std::uint64_t glBytes, bool accepted, TgaStatus* status) {
    // Runs before the accepted test so that a refused file still leaves its size in the record,
    // and before the move because it empties record.pixels.
    fillRecord(record, image);
    if (status != nullptr) *status = image.status;
    if (!accepted) return false;

    record.pixels = std::move(image.pixels);  // moves the buffer and its capacity
    upload(record, glBytes);
    return true;
}

}  // namespace

bool loadTga(TgaTexture& record, const char* path, TgaStatus* status) {
    TgaImage image;
    std::uint64_t glBytes = 0;
    const bool accepted = readTgaForTexture(path, image, glBytes);
    return makeTexture(record, image, glBytes, accepted, status);
}

bool loadTga(TgaTexture& record, const TgaFile& file, TgaStatus* status) {
    // Copied field by field, since copying the whole image would not carry over the spare capacity
    // that upload relies on.
    TgaImage image;
    image.status = file.image.status;
    image.width = file.image.width;
    image.height = file.image.height;
    image.bitsPerPixel = file.image.bitsPerPixel;
    image.descriptor = file.image.descriptor;
    if (file.accepted) {
        // Room for the rows GL reads, as a fresh read reserves it.
        const std::size_t tight = file.image.pixels.size();
        image.pixels.reserve(static_cast<std::size_t>(file.glBytes > tight ? file.glBytes : tight));
        // Fits in the room just reserved, so it does not reallocate; the caller's file keeps its
        // own pixels and can be loaded again.
        image.pixels.assign(file.image.pixels.begin(), file.image.pixels.end());
    }
    return makeTexture(record, image, file.glBytes, file.accepted, status);
}

}  // namespace gfx
