#include "capture/Yuv420.h"

#include <algorithm>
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
// A black pixel's luma (a bar's).
constexpr std::uint8_t kBlackLuma = static_cast<std::uint8_t>(kLumaOffset >> kShift);
// A chroma sample's weights sum to 8 (three columns [1 2 1], two rows).
constexpr int kChromaShift = kShift + 3;
constexpr std::int32_t kChromaOffset = (128 << kChromaShift) + (1 << (kChromaShift - 1));

inline std::uint32_t pixelAt(const std::uint8_t* row, int x) {
    std::uint32_t p;
    std::memcpy(&p, row + static_cast<std::size_t>(x) * 4, 4);
    return p;
}

// A pixel's four bytes loaded as one little-endian word (every machine this
// runs on): red and blue sit at the shifts their byte order gives them.
template <int kRedShift, int kBlueShift>
struct Channels {
    static std::int32_t red(std::uint32_t p) { return static_cast<std::int32_t>((p >> kRedShift) & 0xff); }
    static std::int32_t green(std::uint32_t p) { return static_cast<std::int32_t>((p >> 8) & 0xff); }
    static std::int32_t blue(std::uint32_t p) { return static_cast<std::int32_t>((p >> kBlueShift) & 0xff); }
};
using Rgba = Channels<0, 16>;
using Bgra = Channels<16, 0>;

// The conversion of a width x height frame whose columns [left, right) are
// the picture's and the others black. rowOf(r) gives frame row r (top first)
// at the picture's first column, or null for a black row.
template <class C, class RowOf>
void toYuv420(RowOf rowOf, int width, int height, int left, int right, std::uint8_t* yuv) {
    const int chromaWidth = width / 2;
    std::uint8_t* yPlane = yuv;
    std::uint8_t* cbPlane = yPlane + static_cast<std::size_t>(width) * height;
    std::uint8_t* crPlane = cbPlane + static_cast<std::size_t>(chromaWidth) * (height / 2);
    // Per column, the two rows' sums of each channel; the black columns' stay 0.
    std::vector<std::int32_t> sumR(width), sumG(width), sumB(width);
    const std::vector<std::uint8_t> blackRow(static_cast<std::size_t>(std::max(0, right - left)) * 4, 0);
    for (int r = 0; r + 1 < height; r += 2) {
        const std::uint8_t* top = rowOf(r);
        const std::uint8_t* bottom = rowOf(r + 1);
        if (top == nullptr) top = blackRow.data();
        if (bottom == nullptr) bottom = blackRow.data();
        std::uint8_t* yTop = yPlane + static_cast<std::size_t>(r) * width;
        std::uint8_t* yBottom = yTop + width;
        std::memset(yTop, kBlackLuma, static_cast<std::size_t>(left));
        std::memset(yBottom, kBlackLuma, static_cast<std::size_t>(left));
        std::memset(yTop + right, kBlackLuma, static_cast<std::size_t>(width - right));
        std::memset(yBottom + right, kBlackLuma, static_cast<std::size_t>(width - right));
        // One pass over the picture's part of the two rows: their luma, and
        // per column the sums of each channel.
        for (int x = left; x < right; ++x) {
            const std::uint32_t a = pixelAt(top, x - left), b = pixelAt(bottom, x - left);
            yTop[x] = static_cast<std::uint8_t>(
                (kYr * C::red(a) + kYg * C::green(a) + kYb * C::blue(a) + kLumaOffset) >> kShift);
            yBottom[x] = static_cast<std::uint8_t>(
                (kYr * C::red(b) + kYg * C::green(b) + kYb * C::blue(b) + kLumaOffset) >> kShift);
            sumR[x] = C::red(a) + C::red(b);
            sumG[x] = C::green(a) + C::green(b);
            sumB[x] = C::blue(a) + C::blue(b);
        }
        std::uint8_t* cb = cbPlane + static_cast<std::size_t>(r / 2) * chromaWidth;
        std::uint8_t* cr = crPlane + static_cast<std::size_t>(r / 2) * chromaWidth;
        for (int i = 0; i < chromaWidth; ++i) {
            const int x = 2 * i;
            const int before = x > 0 ? x - 1 : 0;  // the frame's edge repeats its first column
            const std::int32_t R = sumR[before] + 2 * sumR[x] + sumR[x + 1];
            const std::int32_t G = sumG[before] + 2 * sumG[x] + sumG[x + 1];
            const std::int32_t B = sumB[before] + 2 * sumB[x] + sumB[x + 1];
            cb[i] = static_cast<std::uint8_t>((kCbR * R + kCbG * G + kCbB * B + kChromaOffset) >> kChromaShift);
            cr[i] = static_cast<std::uint8_t>((kCrR * R + kCrG * G + kCrB * B + kChromaOffset) >> kChromaShift);
        }
    }
}

}  // namespace

std::size_t yuv420Bytes(int width, int height) {
    const std::size_t luma = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    return luma + luma / 2;
}

void rgbaToYuv420(const std::uint8_t* rgba, int width, int height, std::uint8_t* yuv) {
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    auto rowOf = [rgba, row](int r) { return rgba + static_cast<std::size_t>(r) * row; };
    toYuv420<Rgba>(rowOf, width, height, 0, width, yuv);
}

void glBgraToYuv420(const std::uint8_t* bgra, const PictureInFrame& layout, std::uint8_t* yuv) {
    const std::size_t row = static_cast<std::size_t>(layout.width) * 4;
    // Frame row r, top first, is the picture's row frameHeight - 1 - r - y from its bottom.
    auto rowOf = [&layout, bgra, row](int r) -> const std::uint8_t* {
        const int fromBottom = layout.frameHeight - 1 - r - layout.y;
        if (fromBottom < 0 || fromBottom >= layout.height) return nullptr;
        return bgra + static_cast<std::size_t>(fromBottom) * row;
    };
    toYuv420<Bgra>(rowOf, layout.frameWidth, layout.frameHeight, layout.x, layout.x + layout.width, yuv);
}

void glBgraToFrame(const std::uint8_t* bgra, const PictureInFrame& layout, std::uint8_t* frame) {
    const std::size_t frameRow = static_cast<std::size_t>(layout.frameWidth) * 4;
    const std::size_t row = static_cast<std::size_t>(layout.width) * 4;
    const std::size_t left = static_cast<std::size_t>(layout.x) * 4;
    for (int r = 0; r < layout.frameHeight; ++r) {
        std::uint8_t* out = frame + static_cast<std::size_t>(r) * frameRow;
        const int fromBottom = layout.frameHeight - 1 - r - layout.y;
        if (fromBottom < 0 || fromBottom >= layout.height) {
            std::memset(out, 0, frameRow);
            continue;
        }
        std::memset(out, 0, left);
        std::memcpy(out + left, bgra + static_cast<std::size_t>(fromBottom) * row, row);
        std::memset(out + left + row, 0, frameRow - left - row);
    }
}

}  // namespace app
