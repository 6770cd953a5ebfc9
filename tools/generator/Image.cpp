/*
 * Holds a picture as four floats per pixel, draws soft-edged shapes into it by adding light, and
 * converts it to TGA bytes. Shapes go through add, which clips to the picture and lets colours
 * exceed 1; only the encoder limits them. Integer coordinates name pixels, while the fractional
 * ones of sample, disc and line put a pixel's centre at +0.5.
 */
#include "generator/Image.h"

#include <algorithm>
#include <cmath>

namespace gen {

Image::Image(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height * 4, 0.0f) {}

// Colour accumulates but alpha keeps the strongest single amount, capped at 1: adding red 1 twice
// at 0.6 gives red 1.2 and alpha 0.6.
void Image::add(int x, int y, Rgb colour, float amount) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || amount <= 0.0f) return;
    float* p = at(x, y);
    p[0] += colour.r * amount;
    p[1] += colour.g * amount;
    p[2] += colour.b * amount;
    p[3] = std::max(p[3], std::min(amount, 1.0f));
}

// Blends the four nearest pixels, repeating the border outside the picture. At x = 2.0, fx is 1.5,
// so pixels 1 and 2 count half each. The picture needs at least one pixel each way, or the clamp
// bounds would cross.
void Image::sample(double x, double y, float out[4]) const {
    const double fx = std::clamp(x - 0.5, 0.0, double(width_ - 1));
    const double fy = std::clamp(y - 0.5, 0.0, double(height_ - 1));
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    const int x1 = std::min(x0 + 1, width_ - 1), y1 = std::min(y0 + 1, height_ - 1);
    const float ax = static_cast<float>(fx - x0), ay = static_cast<float>(fy - y0);
    for (int c = 0; c < 4; ++c) {
        const float top = at(x0, y0)[c] * (1 - ax) + at(x1, y0)[c] * ax;
        const float bottom = at(x0, y1)[c] * (1 - ax) + at(x1, y1)[c] * ax;
        out[c] = top * (1 - ay) + bottom * ay;
    }
}

Image Image::resized(int width, int height) const {
    Image out(width, height);
    // Box-filter by supersampling 4 x 4 bilinear taps per target pixel.
    constexpr int kTaps = 4;
    // Source pixels per target pixel. Halving the width gives sx = 2, and target pixel 0 takes its
    // taps at 0.25, 0.75, 1.25 and 1.75.
    const double sx = double(width_) / width, sy = double(height_) / height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int j = 0; j < kTaps; ++j) {
                for (int i = 0; i < kTaps; ++i) {
                    float s[4];
                    sample((x + (i + 0.5) / kTaps) * sx, (y + (j + 0.5) / kTaps) * sy, s);
                    for (int c = 0; c < 4; ++c) acc[c] += s[c];
                }
            }
            for (int c = 0; c < 4; ++c) out.at(x, y)[c] = acc[c] / (kTaps * kTaps);
        }
    }
    return out;
}

void Image::disc(double cx, double cy, double radius, Rgb colour, float amount) {
    const int x0 = static_cast<int>(std::floor(cx - radius - 1)), x1 = static_cast<int>(std::ceil(cx + radius + 1));
    const int y0 = static_cast<int>(std::floor(cy - radius - 1)), y1 = static_cast<int>(std::ceil(cy + radius + 1));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            // A one-pixel ramp softens the edge: with radius 10, coverage is 1 at distance 9.5,
            // 0.5 at 10 and 0 from 10.5. The box above is a pixel wider to hold it.
            const double cover = std::clamp(radius - d + 0.5, 0.0, 1.0);
            add(x, y, colour, static_cast<float>(cover) * amount);
        }
    }
}

void Image::line(double x0, double y0, double x1, double y1, double width, Rgb colour, float amount) {
    const double half = width * 0.5;
    const int minX = static_cast<int>(std::floor(std::min(x0, x1) - half - 1));
    const int maxX = static_cast<int>(std::ceil(std::max(x0, x1) + half + 1));
    const int minY = static_cast<int>(std::floor(std::min(y0, y1) - half - 1));
    const int maxY = static_cast<int>(std::ceil(std::max(y0, y1) + half + 1));
    const double dx = x1 - x0, dy = y1 - y0;
    // The floor keeps the division below defined when both ends coincide; the line then becomes a
    // round dot.
    const double len2 = std::max(dx * dx + dy * dy, 1e-12);
    for (int y = std::max(minY, 0); y <= std::min(maxY, height_ - 1); ++y) {
        for (int x = std::max(minX, 0); x <= std::min(maxX, width_ - 1); ++x) {
            const double px = x + 0.5 - x0, py = y + 0.5 - y0;
            // u is the nearest point along the segment, 0 at the start and 1 at the end. Clamping
            // it makes distances beyond an end count from that end, which rounds the caps.
            const double u = std::clamp((px * dx + py * dy) / len2, 0.0, 1.0);
            const double d = std::hypot(px - u * dx, py - u * dy);
            const double cover = std::clamp(half - d + 0.5, 0.0, 1.0);
            add(x, y, colour, static_cast<float>(cover) * amount);
        }
    }
}

// bitsPerPixel has to be 24 or 32, since the buffer is sized from it and at least three bytes are
// written per pixel. Width and height must fit the header's 16-bit fields.
std::vector<std::uint8_t> encodeTga(const Image& image, int bitsPerPixel) {
    const int w = image.width(), h = image.height();
    const int bytes = bitsPerPixel / 8;
    std::vector<std::uint8_t> out(18 + static_cast<size_t>(w) * h * bytes, 0);
    out[2] = 2;  // uncompressed true colour
    out[12] = static_cast<std::uint8_t>(w & 0xff);
    out[13] = static_cast<std::uint8_t>(w >> 8);
    out[14] = static_cast<std::uint8_t>(h & 0xff);
    out[15] = static_cast<std::uint8_t>(h >> 8);
    out[16] = static_cast<std::uint8_t>(bitsPerPixel);
    out[17] = bitsPerPixel == 32 ? 8 : 0;  // alpha bits; origin bottom left
    auto toByte = [](float v) {
        return static_cast<std::uint8_t>(std::lrint(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    size_t o = 18;
    // The bottom row is written first to match the origin declared in the header, and each pixel
    // goes out as blue, green, red.
    for (int row = h - 1; row >= 0; --row) {
        for (int x = 0; x < w; ++x) {
            const float* p = image.at(x, row);
            out[o++] = toByte(p[2]);
            out[o++] = toByte(p[1]);
            out[o++] = toByte(p[0]);
            if (bytes == 4) out[o++] = toByte(p[3]);
        }
    }
    return out;
}

}  // namespace gen
