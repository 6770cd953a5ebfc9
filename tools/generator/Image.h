#pragma once
// A float RGBA canvas for painting the production's pictures, and its TGA
// encoding. Rows of the canvas go top to bottom, as they are painted; the TGA
// file stores them bottom row first, the order OpenGL textures expect.

#include <cstdint>
#include <string>
#include <vector>

namespace gen {

struct Rgb {
    float r, g, b;
};

class Image {
public:
    Image(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    float* at(int x, int y) { return &pixels_[(static_cast<size_t>(y) * width_ + x) * 4]; }
    const float* at(int x, int y) const { return &pixels_[(static_cast<size_t>(y) * width_ + x) * 4]; }

    // Adds colour * amount to the colour channels and raises alpha to at
    // least `amount`; pixels outside the canvas are ignored.
    void add(int x, int y, Rgb colour, float amount);
    // Bilinear sample at canvas coordinates (pixel centres at i + 0.5).
    void sample(double x, double y, float out[4]) const;
    // The canvas scaled to another size (bilinear, for the downscales here).
    Image resized(int width, int height) const;
    // Anti-aliased filled disc and thick line, additive.
    void disc(double cx, double cy, double radius, Rgb colour, float amount);
    void line(double x0, double y0, double x1, double y1, double width, Rgb colour, float amount);

private:
    int width_, height_;
    std::vector<float> pixels_;
};

// Uncompressed true-colour TGA, no identification field, no colour map,
// origin (0, 0), bottom row first; bitsPerPixel 24 (BGR) or 32 (BGRA).
std::vector<std::uint8_t> encodeTga(const Image& image, int bitsPerPixel);

}  // namespace gen
