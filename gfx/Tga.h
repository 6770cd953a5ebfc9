// TGA images: a pure reader from a file's bytes to a decoded image, and
// loadTga, which reads a file, decodes it and makes a mipmapped texture.
//
// One narrow layout is accepted: uncompressed true-colour (image type 2) at
// 24 or 32 bits per pixel, with no image identification field, no colour map
// and a zero origin; the first twelve header bytes must be exactly
// 00 00 02 00 00 00 00 00 00 00 00 00. Everything else (run-length encoded,
// colour-mapped, grey, 16-bit images, an id field, a non-zero origin) is
// refused. Bytes after the pixels (extension area, footer) are ignored.
//
// Rows stay in file order: the usual bottom-row-first file matches GL's
// lower-left texture origin, and a top-row-first file (descriptor bit 5) is
// not flipped, so it shows upside down.
#pragma once

#include "gfx/TgaTexture.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gfx {

// Which step refused an image (Ok when it was accepted).
enum class TgaStatus {
    Ok,
    CannotOpen,        // the file could not be opened
    HeaderRefused,     // fewer than 12 bytes, or they differ from the accepted block
    HeaderTruncated,   // fewer than the 6 bytes of size, depth and descriptor
    ZeroSize,          // width or height is 0
    UnsupportedDepth,  // bits per pixel neither 24 nor 32
    TruncatedPixels,   // the file cannot hold width x height x bits/8 bytes
    OutOfMemory,       // the pixel buffer could not be allocated
};

const char* tgaStatusName(TgaStatus status);

struct TgaImage {
    TgaStatus status = TgaStatus::HeaderRefused;
    // Filled as far as decoding got: width and height from ZeroSize on, bits
    // per pixel from TruncatedPixels on, pixels only when accepted.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bitsPerPixel = 0;
    std::uint8_t descriptor = 0;  // read and otherwise ignored
    // Red, green, blue (and alpha) per pixel: the file's blue and red bytes
    // are swapped, alpha stays. Rows in file order, tightly packed.
    std::vector<std::uint8_t> pixels;
};

constexpr std::size_t kTgaHeaderSize = 18;

// Decodes the 18-byte header only (bytes may hold fewer). Fills width,
// height, bits per pixel and descriptor as far as the steps get and returns
// the status; Ok means the pixels may follow. Never reads past size.
TgaStatus decodeTgaHeader(const std::uint8_t* bytes, std::size_t size, TgaImage& out);

// Bytes of pixel data an accepted header promises (up to 65535 x 65535 x 4,
// so 64-bit).
std::uint64_t tgaPixelBytes(const TgaImage& image);

// Swaps the first and third byte of every pixel (blue-green-red becomes
// red-green-blue); bitsPerPixel is 24 or 32.
void swapRedBlue(std::uint8_t* pixels, std::size_t bytes, std::uint32_t bitsPerPixel);

// Decodes a whole file held in memory. Returns true when accepted; out.status
// says which step refused it otherwise. Allocates only when the bytes hold
// every promised pixel.
bool decodeTga(const std::uint8_t* bytes, std::size_t size, TgaImage& out);

// The checks loadTga makes before it reads any pixel, without GL: the file
// opens, its header is accepted, and it is long enough for the pixels the
// header promises (else TruncatedPixels). Fills out's header fields as far
// as the steps get; no pixel is read.
TgaStatus probeTgaFile(const char* path, TgaImage& out);

// Reads and decodes the TGA file at path as loadTga does, without GL: true
// when accepted, with the pixels in `image` (room reserved for the padded
// rows GL reads) and in `glBytes` the bytes handed to GL; otherwise
// image.status says which step refused it, and the header fields are filled
// as far as the reading got.
bool readTgaForTexture(const char* path, TgaImage& image, std::uint64_t& glBytes);

// A TGA file as readTgaForTexture reads it, kept as a plain record (what the
// asset cache holds between timelines): the image, the bytes handed to GL and
// whether it was accepted.
struct TgaFile {
    TgaImage image;
    std::uint64_t glBytes = 0;
    bool accepted = false;
};
TgaFile readTgaFile(const char* path);

// Deletes the record's texture (when it has one) and sets its name to 0; the
// rest of the record stays. Needs the GL context the texture was made in.
void releaseTexture(TgaTexture& record);

// Reads the TGA file at path and makes a texture of it: a new texture name
// bound to GL_TEXTURE_2D (left bound), filters GL_LINEAR_MIPMAP_LINEAR /
// GL_LINEAR, the full mipmap chain built by gluBuild2DMipmaps with internal
// format GL_RGBA8 from GL_RGB (24 bits) or GL_RGBA (32 bits) data. Sizes that
// are not powers of two are scaled by GLU. The unpack alignment is left at
// whatever GL has (4 by default), so a 24-bit image whose rows are not a
// multiple of 4 bytes long is read with skewed rows (kept on purpose). The
// buffer handed to GL is padded so that the longer rows GL reads stay inside
// it; the padding reads as zero bytes.
//
// The record keeps the decoded pixels after the upload. Refusals return
// false and leave the record as far as the reading got:
//   CannotOpen, HeaderRefused, HeaderTruncated: untouched;
//   ZeroSize, UnsupportedDepth: width and height from the header;
//   TruncatedPixels, OutOfMemory: width, height and bits per pixel set, no
//   pixel data.
// The texture name and the id are touched only on success. status, when not
// null, receives which step refused the file. Needs a current GL context.
bool loadTga(TgaTexture& record, const char* path, TgaStatus* status = nullptr);
// The same from a file already read (readTgaFile): the record and the texture
// are what loadTga of that file makes; `file` stays as it is.
bool loadTga(TgaTexture& record, const TgaFile& file, TgaStatus* status = nullptr);

}  // namespace gfx
