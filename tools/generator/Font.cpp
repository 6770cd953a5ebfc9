/*
 * Measures text and draws it into an Image through one FreeType face, taking each byte as a
 * character code. A failed start leaves an error text instead of throwing, after which measuring
 * gives 0 and drawing does nothing. Both set the face's pixel size on every call, so sizes can be
 * mixed freely.
 */
#include "generator/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>

namespace gen {

struct Font::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

Font::Font(const std::string& path) : impl_(std::make_unique<Impl>()) {
    if (FT_Init_FreeType(&impl_->library) != 0) {
        error_ = "FreeType cannot start";
        return;
    }
    if (FT_New_Face(impl_->library, path.c_str(), 0, &impl_->face) != 0)
        error_ = "cannot open font " + path + " (install fonts-dejavu-core)";
}

Font::~Font() {
    // The face goes first, because closing the library also destroys the faces it still holds.
    if (impl_->face) FT_Done_Face(impl_->face);
    if (impl_->library) FT_Done_FreeType(impl_->library);
}

double Font::measure(const std::string& text, int pixelHeight) {
    if (!ok()) return 0.0;
    FT_Set_Pixel_Sizes(impl_->face, 0, static_cast<FT_UInt>(pixelHeight));
    double width = 0.0;
    for (unsigned char c : text) {
        if (FT_Load_Char(impl_->face, c, FT_LOAD_DEFAULT) != 0) continue;
        // Advances are in 64ths of a pixel: 640 means 10. Letter spacing is not included here.
        width += impl_->face->glyph->advance.x / 64.0;
    }
    return width;
}

void Font::draw(Image& image, const std::string& text, int pixelHeight, double x, double baseline, Rgb colour,
                float amount, double letterSpacing) {
    if (!ok()) return;
    FT_Set_Pixel_Sizes(impl_->face, 0, static_cast<FT_UInt>(pixelHeight));
    double penX = x;
    for (unsigned char c : text) {
        if (FT_Load_Char(impl_->face, c, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = impl_->face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        // Only the glyph's position is rounded; penX keeps its fraction, so rounding errors don't
        // build up along the text.
        const int left = static_cast<int>(std::lround(penX)) + g->bitmap_left;
        const int top = static_cast<int>(std::lround(baseline)) - g->bitmap_top;
        for (unsigned row = 0; row < bm.rows; ++row) {
            for (unsigned col = 0; col < bm.width; ++col) {
                const unsigned char v = bm.buffer[row * static_cast<unsigned>(bm.pitch) + col];
                if (v) image.add(left + static_cast<int>(col), top + static_cast<int>(row), colour, amount * v / 255.0f);
            }
        }
        penX += g->advance.x / 64.0 + letterSpacing;
    }
}

}  // namespace gen
