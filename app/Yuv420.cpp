#include "app/Yuv420.h"

#include <cstring>
#include <vector>

namespace app {
namespace {

// BT.709 in limited range, 16-bit fixed point: Y' = 16 + 219 / 255 *
// (0.2126 R + 0.7152 G + 0.0722 B); Cb and Cr span 224 / 255 around 128.
// Each row of chroma coefficients sums to 0, so greys keep Cb = Cr = 128.
constexpr int kShift = 16;
constexpr std::int32_t kYr = 11966, kYg = 40254, kYb = 4064;
constexpr std::int32_t kCbR = -6596, kCbG = -22188, kCbB = 28784;
constexpr std::int32_t kCrR = 28784, kCrG = -26145, kCrB = -2639;
constexpr std::int32_t kLumaOffset = (16 << kShift) + (1 << (kShift - 1));
// A chroma sample's weights sum to 8 (three columns [1 2 1], two rows).
constexpr int kChromaShift = kShift + 3;
constexpr std::int32_t kChromaOffset = (128 << kChromaShift) + (1 << (kChromaShift - 1));

inline std::uint32_t pixelAt(const std::uint8_t* rgba, int x) {
    std::uint32_t p;
    std::memcpy(&p, rgba + static_cast<std::size_t>(x) * 4, 4);
    return p;
}

// The channels of a pixel whose bytes R, G, B, A were loaded as one
// little-endian word (every machine this runs on).
inline std::int32_t red(std::uint32_t p) { return static_cast<std::int32_t>(p & 0xff); }
inline std::int32_t green(std::uint32_t p) { return static_cast<std::int32_t>((p >> 8) & 0xff); }
inline std::int32_t blue(std::uint32_t p) { return static_cast<std::int32_t>((p >> 16) & 0xff); }

}  // namespace

std::size_t yuv420Bytes(int width, int height) {
    const std::size_t luma = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    return luma + luma / 2;
}

void rgbaToYuv420(const std::uint8_t* rgba, int width, int height, std::uint8_t* yuv) {
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    const int chromaWidth = width / 2;
    std::uint8_t* yPlane = yuv;
    std::uint8_t* cbPlane = yPlane + static_cast<std::size_t>(width) * height;
    std::uint8_t* crPlane = cbPlane + static_cast<std::size_t>(chromaWidth) * (height / 2);
    // Per column, the two rows' sums of each channel.
    std::vector<std::int32_t> sumR(width), sumG(width), sumB(width);
    for (int r = 0; r + 1 < height; r += 2) {
        const std::uint8_t* top = rgba + static_cast<std::size_t>(r) * row;
        const std::uint8_t* bottom = top + row;
        std::uint8_t* yTop = yPlane + static_cast<std::size_t>(r) * width;
        std::uint8_t* yBottom = yTop + width;
        // One pass over the two rows: their luma, and per column the sums
        // of each channel.
        for (int x = 0; x < width; ++x) {
            const std::uint32_t a = pixelAt(top, x), b = pixelAt(bottom, x);
            yTop[x] = static_cast<std::uint8_t>((kYr * red(a) + kYg * green(a) + kYb * blue(a) + kLumaOffset) >> kShift);
            yBottom[x] =
                static_cast<std::uint8_t>((kYr * red(b) + kYg * green(b) + kYb * blue(b) + kLumaOffset) >> kShift);
            sumR[x] = red(a) + red(b);
            sumG[x] = green(a) + green(b);
            sumB[x] = blue(a) + blue(b);
        }
        std::uint8_t* cb = cbPlane + static_cast<std::size_t>(r / 2) * chromaWidth;
        std::uint8_t* cr = crPlane + static_cast<std::size_t>(r / 2) * chromaWidth;
        for (int i = 0; i < chromaWidth; ++i) {
            const int x = 2 * i;
            const int left = x > 0 ? x - 1 : 0;  // the frame's edge repeats its first column
            const std::int32_t R = sumR[left] + 2 * sumR[x] + sumR[x + 1];
            const std::int32_t G = sumG[left] + 2 * sumG[x] + sumG[x + 1];
            const std::int32_t B = sumB[left] + 2 * sumB[x] + sumB[x + 1];
            cb[i] = static_cast<std::uint8_t>((kCbR * R + kCbG * G + kCbB * B + kChromaOffset) >> kChromaShift);
            cr[i] = static_cast<std::uint8_t>((kCrR * R + kCrG * G + kCrB * B + kChromaOffset) >> kChromaShift);
        }
    }
}

}  // namespace app
