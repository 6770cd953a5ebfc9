#pragma once
// Text for the pictures, rendered with FreeType from a Debian font package.

#include <memory>
#include <string>

#include "generator/Image.h"

namespace gen {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

class Font {
public:
    // Opens the font file; ok() is false (and error() says why) when it cannot.
    explicit Font(const std::string& path);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // Advance width of `text` at `pixelHeight`, in pixels.
    double measure(const std::string& text, int pixelHeight);
    // Draws `text` with its baseline at y, starting at x, adding colour x
    // coverage x amount; letterSpacing widens every advance, in pixels.
    void draw(Image& image, const std::string& text, int pixelHeight, double x, double baseline, Rgb colour,
              float amount, double letterSpacing = 0.0);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string error_;
};

}  // namespace gen
