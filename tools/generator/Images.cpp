// The fourteen pictures: the particle sprite, the light beam, the overlay
// pictures of the main scene and the greetings strip of the scroller.
//
// Overlay pictures are painted on a 640 x 480 canvas (the screen they cover)
// and stored at a power-of-two size; the program stretches them back over the
// screen. They are drawn additively, so black is transparent.

#include <algorithm>
#include <cmath>

#include "generator/Font.h"
#include "generator/Image.h"
#include "generator/Production.h"

namespace gen {

namespace {

// Each painter fills its own float Image, which is then encoded as TGA and appended under its file
// name to the caller's output list. Within a painter the order matters: glow() spreads only what
// is already on the canvas, so shapes painted before it get a halo and shapes painted after it
// stay sharp. Overlays go through finishOverlay(), which scales them, while the sprite, the beam
// and the greetings strip are encoded at the size they are painted. Scattered shapes draw on fixed
// seeds, so repeated runs place them alike.
constexpr double kPi = 3.14159265358979323846;
constexpr int kScreenW = 640;
constexpr int kScreenH = 480;

// Eases from 0 at a to 1 at b with zero slope at both ends; a must differ from b, since their
// difference is the divisor. For (0.8, 1.0, 0.9), t is 0.5 and the result 0.5.
double smoothstep(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// A small linear congruential generator for the pictures' scatter.
struct Lcg {
    std::uint32_t state;
    double next() {
        state = state * 1664525u + 1013904223u;
        // Keeps the upper 24 bits, because the low bits of a power-of-two generator repeat
        // quickly. Dividing by 2^24 gives a value from 0 up to but not including 1, which callers
        // rely on when they turn it into an index.
        return (state >> 8) / 16777216.0;
    }
};

// Adds a blurred copy of the canvas onto itself: a soft halo around bright
// shapes. Three box passes per axis approximate a Gaussian.
void glow(Image& image, int radius, float strength) {
    const int w = image.width(), h = image.height();
    // Only the three colour channels are copied and blurred; alpha stays as painted.
    std::vector<float> a(static_cast<size_t>(w) * h * 3), b(a.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) a[(static_cast<size_t>(y) * w + x) * 3 + c] = image.at(x, y)[c];
    auto pass = [&](bool horizontal) {
        const int n = horizontal ? w : h, lines = horizontal ? h : w;
        for (int l = 0; l < lines; ++l) {
            for (int c = 0; c < 3; ++c) {
                // Maps position i along the current line to an array index, so one loop serves
                // both rows and columns.
                auto idx = [&](int i) {
                    const int x = horizontal ? i : l, y = horizontal ? l : i;
                    return (static_cast<size_t>(y) * w + x) * 3 + c;
                };
                // A running sum makes the cost per pixel independent of the radius. It starts as
                // the window around pixel 0, with positions off the canvas replaced by the edge
                // pixel; the same clamping below keeps additions and removals matched.
                double sum = 0.0;
                for (int i = -radius; i <= radius; ++i) sum += a[idx(std::clamp(i, 0, n - 1))];
                for (int i = 0; i < n; ++i) {
                    b[idx(i)] = static_cast<float>(sum / (2 * radius + 1));
                    // Slides the window to i + 1: with radius 10 at i = 50, pixel 61 enters and
                    // pixel 40 leaves, so the sum still holds 21 values.
                    sum += a[idx(std::min(i + radius + 1, n - 1))] - a[idx(std::max(i - radius, 0))];
                }
            }
        }
        // The result becomes the input of the next pass, so after the last one the blurred picture
        // is in a.
        std::swap(a, b);
    };
    // Each pass reaches radius pixels further, so the halo ends 3 * radius from a shape: 42 pixels
    // for radius 14.
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float* p = image.at(x, y);
            for (int c = 0; c < 3; ++c) p[c] += strength * a[(static_cast<size_t>(y) * w + x) * 3 + c];
        }
    }
}

void centredText(Font& font, Image& image, const std::string& text, int px, double baseline, Rgb colour,
                 float amount, double spacing = 0.0) {
    // Extra spacing lies between characters only, hence one gap fewer than there are characters.
    // It must match the spacing given to draw(), or the text sits off centre.
    const double width = font.measure(text, px) + spacing * (static_cast<double>(text.size()) - 1);
    font.draw(image, text, px, (image.width() - width) / 2.0, baseline, colour, amount, spacing);
}

void finishOverlay(std::vector<OutputFile>& out, const std::string& name, const Image& canvas, int w, int h) {
    out.push_back({name, encodeTga(canvas.resized(w, h), 24)});
}

Image particle() {
    constexpr int kSize = 64;
    Image img(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Distance from the centre, scaled so that 1 is the middle of an edge; the corners lie
            // near 1.4.
            const double d = std::hypot(x + 0.5 - kSize / 2.0, y + 0.5 - kSize / 2.0) / (kSize / 2.0);
            // The Gaussian alone is still about 0.011 at d = 1. The second factor takes it to
            // exactly zero there, so the sprite shows no square outline.
            const double v = std::exp(-d * d * 4.5) * (1.0 - smoothstep(0.8, 1.0, d));
            float* p = img.at(x, y);
            p[0] = static_cast<float>(v);
            p[1] = static_cast<float>(v * 0.88);
            p[2] = static_cast<float>(v * 0.7);
            p[3] = static_cast<float>(v);
        }
    }
    return img;
}

// A horizontal beam: a bright core along the middle row with a wide halo,
// tapering to nothing at the left and right edges.
Image lightBeam() {
    constexpr int kSize = 256;
    Image img(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        // Signed distance from the middle row as a fraction of the height, from just above -0.5 to
        // just below 0.5.
        const double v = (y + 0.5) / kSize - 0.5;
        const double core = std::exp(-std::pow(v / 0.025, 2.0));
        const double beam = std::exp(-std::pow(v / 0.08, 2.0));
        const double halo = 0.35 * std::exp(-std::pow(v / 0.22, 2.0));
        for (int x = 0; x < kSize; ++x) {
            const double u = (x + 0.5) / kSize;
            // Drawn twice additively (ribbon and overlay), so kept below white.
            constexpr double kBeamLevel = 0.7;
            // Pixel centres keep u strictly between 0 and 1, so the sine is positive and the
            // fractional power is defined. The exponent below 1 broadens the bright part: a sine
            // of 0.5 gives about 0.62.
            const double taper = kBeamLevel * std::pow(std::sin(kPi * u), 0.7);
            float* p = img.at(x, y);
            // The core adds equally to all three channels and whitens the middle, while beam and
            // halo weigh towards blue and tint the flanks.
            p[0] = static_cast<float>(taper * (0.45 * beam + 0.25 * halo + core));
            p[1] = static_cast<float>(taper * (0.75 * beam + 0.5 * halo + core));
            p[2] = static_cast<float>(taper * (1.0 * beam + 0.9 * halo + core));
            p[3] = 1.0f;
        }
    }
    return img;
}

Image titleNurom(Font& font) {
    Image img(kScreenW, kScreenH);
    centredText(font, img, "nurom", 150, 285, {0.75f, 0.85f, 1.0f}, 1.0f);
    glow(img, 10, 1.2f);
    centredText(font, img, "p r e s e n t s", 22, 340, {0.6f, 0.7f, 0.9f}, 0.9f);
    img.line(120, 305, 520, 305, 1.5, {0.4f, 0.6f, 1.0f}, 0.8f);
    return img;
}

Image circles() {
    Image img(kScreenW, kScreenH);
    for (int k = 1; k <= 12; ++k) {
        const double r = 18.0 * k;
        const float a = static_cast<float>(0.25 + 0.6 * std::abs(std::sin(k * 0.9)));
        const int segments = 360;
        for (int s = 0; s < segments; ++s) {
            // Integer division groups the segments into dashes, and every third group is left out.
            // Ring 1 has groups of 7 segments, so it shows 14 degrees and skips 7; ring 12 shows
            // 36 and skips 18.
            if ((s / (6 + k)) % 3 == 2) continue;  // dashed rings
            const double t0 = 2 * kPi * s / segments, t1 = 2 * kPi * (s + 1) / segments;
            img.line(320 + r * std::cos(t0), 240 + r * std::sin(t0), 320 + r * std::cos(t1), 240 + r * std::sin(t1),
                     2.0 + 0.2 * k, {0.3f, 0.8f, 1.0f}, a);
        }
    }
    glow(img, 6, 0.8f);
    return img;
}

Image titleTevino(Font& font) {
    Image img(kScreenW, kScreenH);
    centredText(font, img, "tevino", 120, 270, {1.0f, 0.8f, 0.55f}, 1.0f);
    glow(img, 9, 1.0f);
    centredText(font, img, "s o u n d t r a c k", 20, 140, {0.9f, 0.7f, 0.5f}, 0.8f);
    // A waveform under the name.
    double px = 80, py = 330;
    for (int i = 1; i <= 480; ++i) {
        const double x = 80 + i;
        // The envelope is zero at both ends, so the wave starts and finishes on y = 330 and joins
        // the starting point set above.
        const double env = std::sin(kPi * i / 480.0);
        const double y = 330 + env * 22.0 * std::sin(i * 0.21) * std::sin(i * 0.037);
        img.line(px, py, x, y, 1.6, {1.0f, 0.6f, 0.3f}, 0.9f);
        px = x;
        py = y;
    }
    return img;
}

Image stripes() {
    Image img(kScreenW, kScreenH);
    for (int y = 0; y < kScreenH; ++y) {
        for (int x = 0; x < kScreenW; ++x) {
            // 400 is the distance from the centre to a corner (320, 240), so the fade below
            // reaches zero just at the corners and full brightness holds within 120 pixels.
            const double d = std::hypot(x - 320.0, y - 240.0) / 400.0;
            const double band = 0.5 + 0.5 * std::sin((x + y) * 0.09);
            // The sixth power thins the stripes: a band value of 0.5 drops to about 0.016.
            const double v = std::pow(band, 6.0) * (1.0 - smoothstep(0.3, 1.0, d));
            img.add(x, y, {0.9f, 0.2f, 0.7f}, static_cast<float>(v));
        }
    }
    return img;
}

Image dotGrid() {
    Image img(kScreenW, kScreenH);
    for (int j = 0; j < 15; ++j) {
        for (int i = 0; i < 20; ++i) {
            const double x = 16 + 32.0 * i, y = 16 + 32.0 * j;
            const double d = std::hypot(x - 320.0, y - 240.0);
            // The radius runs from 2 to 11, below half the 32-pixel cell, so neighbouring dots
            // stay apart.
            const double r = 2.0 + 9.0 * (0.5 + 0.5 * std::cos(d * 0.035));
            img.disc(x, y, r, {0.2f, 0.9f, 0.9f}, 0.8f);
        }
    }
    return img;
}

Image bands() {
    Image img(kScreenW, kScreenH);
    Lcg rng{31337u};
    for (int k = 0; k < 14; ++k) {
        // Each band takes three numbers in the order centre, width, strength; adding or reordering
        // calls changes all the bands that follow. The width is at least 3, so the division below
        // is defined.
        const double centre = rng.next() * kScreenH, width = 3.0 + rng.next() * 26.0;
        const double strength = 0.3 + 0.7 * rng.next();
        for (int y = 0; y < kScreenH; ++y) {
            const double v = std::exp(-std::pow((y - centre) / width, 2.0)) * strength;
            for (int x = 0; x < kScreenW; ++x) {
                const double fade = std::sin(kPi * (x + 0.5) / kScreenW);
                img.add(x, y, {1.0f, 0.55f, 0.15f}, static_cast<float>(v * fade * 0.6));
            }
        }
    }
    return img;
}

Image sun() {
    Image img(kScreenW, kScreenH);
    const double cx = 320, cy = 230;
    for (int k = 0; k < 48; ++k) {
        const double a = 2 * kPi * k / 48;
        // Rays alternate between outer radius 150 and 210, and start 15 pixels outside the disc.
        const double inner = 95, outer = 150 + 60 * (k % 2);
        img.line(cx + inner * std::cos(a), cy + inner * std::sin(a), cx + outer * std::cos(a), cy + outer * std::sin(a),
                 3.0, {1.0f, 0.55f, 0.1f}, 0.7f);
    }
    img.disc(cx, cy, 80, {1.0f, 0.75f, 0.25f}, 0.9f);
    glow(img, 14, 1.4f);
    return img;
}

Image traces() {
    Image img(kScreenW, kScreenH);
    Lcg rng{2005u};
    for (int k = 0; k < 40; ++k) {
        double x = std::floor(rng.next() * 40) * 16, y = std::floor(rng.next() * 30) * 16;
        img.disc(x, y, 4, {0.4f, 1.0f, 0.6f}, 0.9f);
        for (int seg = 0; seg < 7; ++seg) {
            // Picks one of eight directions, 45 degrees apart. The length applies along the
            // direction, so a diagonal step of 16 moves about 11.3 on each axis and leaves the
            // 16-pixel grid.
            const int dir = static_cast<int>(rng.next() * 8);
            const double len = 16.0 * (1 + std::floor(rng.next() * 5));
            const double dx = std::cos(dir * kPi / 4) * len, dy = std::sin(dir * kPi / 4) * len;
            img.line(x, y, x + dx, y + dy, 2.0, {0.3f, 0.95f, 0.55f}, 0.75f);
            x += dx;
            y += dy;
        }
        img.disc(x, y, 3, {0.6f, 1.0f, 0.8f}, 0.9f);
    }
    glow(img, 5, 0.9f);
    return img;
}

Image logoNuromAlt(Font& font) {
    Image img(kScreenW, kScreenH);
    centredText(font, img, "nurom", 170, 300, {1.0f, 0.25f, 0.3f}, 0.6f);
    // The lettering is painted at only 0.6 and the halo added at double strength, so the glow
    // carries much of the picture.
    glow(img, 16, 2.0f);
    return img;
}

Image titleMorun(Font& font) {
    Image img(kScreenW, kScreenH);
    centredText(font, img, "morun", 150, 290, {0.9f, 0.95f, 1.0f}, 1.0f);
    glow(img, 8, 0.9f);
    img.line(110, 318, 530, 318, 4, {0.3f, 0.7f, 1.0f}, 0.9f);
    return img;
}

Image titleYear(Font& font) {
    Image img(kScreenW, kScreenH);
    centredText(font, img, "2005", 190, 310, {1.0f, 0.9f, 0.75f}, 1.0f);
    glow(img, 12, 1.1f);
    return img;
}

}  // namespace

// The greetings strip: one line of text scrolled at 70 pixels per second from
// 49.765 s; it must have left the screen when the scroller's window closes.
constexpr int kGreetingsWidth = 4096;
constexpr int kGreetingsHeight = 64;
// Text beyond this reaches the middle of the screen only after the window.
constexpr double kGreetingsTextLimit = 3600;

// Returns false with error set if the font cannot be used or the greetings are too long. In the
// first case out is untouched; in the second it already holds the other thirteen pictures.
bool makeImages(std::vector<OutputFile>& out, std::string& error) {
    Font font(kFontPath);
    if (!font.ok()) {
        error = font.error();
        return false;
    }
    // The sprite is the one picture stored with its alpha channel.
    out.push_back({"tobal.tga", encodeTga(particle(), 32)});
    out.push_back({"light.tga", encodeTga(lightBeam(), 24)});
    finishOverlay(out, "nurom.tga", titleNurom(font), 512, 512);
    finishOverlay(out, "circle.tga", circles(), 256, 256);
    finishOverlay(out, "tevino.tga", titleTevino(font), 512, 512);
    finishOverlay(out, "layer01.tga", stripes(), 256, 256);
    finishOverlay(out, "layer02.tga", dotGrid(), 256, 256);
    finishOverlay(out, "layer03.tga", bands(), 256, 256);
    finishOverlay(out, "sole.tga", sun(), 256, 256);
    finishOverlay(out, "trace.tga", traces(), 256, 256);
    finishOverlay(out, "nurom2.tga", logoNuromAlt(font), 512, 256);
    finishOverlay(out, "morun.tga", titleMorun(font), 512, 256);
    finishOverlay(out, "2005.tga", titleYear(font), 512, 512);

    static const char* const kGreetings[] = {
        "nurom greets",
        "lowpass collective", "vectorhaus", "the quiet pixels", "bitfarm", "raster kitchen",
        "polygon sisters", "mode seven", "tape loop society", "and you",
    };
    Image strip(kGreetingsWidth, kGreetingsHeight);
    constexpr int kTextPx = 34;
    constexpr double kBaseline = 44;
    constexpr Rgb kPalette[3] = {{1.0f, 0.85f, 0.5f}, {0.55f, 0.85f, 1.0f}, {1.0f, 0.55f, 0.75f}};
    double x = 8;
    int index = 0;
    for (const char* text : kGreetings) {
        font.draw(strip, text, kTextPx, x, kBaseline, kPalette[index % 3], 1.0f);
        // x is the running pen position. Each name is followed by 50 pixels with a separator dot
        // 22 pixels in, and the dot's centre, 12 above the baseline, is row 32, the middle of the
        // strip.
        x += font.measure(text, kTextPx) + 22;
        strip.disc(x, kBaseline - 12, 5, {1.0f, 1.0f, 1.0f}, 0.9f);
        x += 28;
        ++index;
    }
    // x includes the gap after the last dot, so the test is slightly stricter than the visible
    // text.
    if (x > kGreetingsTextLimit) {
        error = "greetings text does not fit its strip (" + std::to_string(x) + " px)";
        return false;
    }
    glow(strip, 3, 0.6f);
    out.push_back({"greetings.tga", encodeTga(strip, 24)});
    return true;
}

}  // namespace gen
